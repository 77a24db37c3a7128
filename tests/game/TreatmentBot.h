// A bot that plays a treatment scene the way a child would, through the automation interface:
// it runs `booboo --headless --script -`, sends real touches in window pixels, and decides each
// next touch from a fresh dump. It records what it measured (passing events per graded stage,
// drops wetted, the wipe that brought the next button, the stage and phase-marker sequence) so
// that the tests can compare them with the game's rules.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace treatmentbot {

using ScreenBox = testsupport::ScreenBox;
// The screen box of the node `name`; a missing node fails the running test.
ScreenBox screenBox(const gamerun::Json& dump, const std::string& name);
// The place in finger `finger`'s treatment layer of its newest particles (the last burst of
// stars), or nothing when it has none.
std::vector<double> newestBurst(const gamerun::Json& dump, int finger);

// What followed a stage's finishing move, frame by frame from the frame it was delivered in.
struct StageEnd {
    double inputBackAfter = -1;  // seconds until input was on again (0: it never went off)
    double stageAfter = -1;      // seconds until _stage moved on
    // The tool's position in the layer in each frame, the finishing one first; empty once gone.
    std::vector<std::vector<double>> toolAt;
    // Its picture and rotation in the same frames, and in each frame whether the pictures that
    // a finishing move takes off the finger (the nail corner, the first drop of blood) show.
    std::vector<std::string> toolPicture;
    std::vector<double> toolRot;
    std::vector<bool> nailTipShown, bloodShown;
    // The thumb of the stage in the finishing frame, where a tool flying back goes.
    std::vector<double> thumbAt;
    // The target's place in the layer in the finishing frame.
    std::vector<double> targetAt;
    // Every burst of stars the stage made: the frame its sound was heard in, and where it is.
    std::vector<size_t> burstFrames;
    std::vector<std::vector<double>> burstsAt;
    // The target marker in each frame, the finishing one first: 1 shown, 0 hidden, -1 gone.
    std::vector<int> target;
};

struct Measured {
    std::map<int, int> passingEvents;        // graded stages: moves until the stage finished
    std::map<int, std::vector<int>> fading;  // graded stages: the faded picture after each move
    int wettedWhenWashingEnded = 0;          // drops wet just before the washing's last move
    int newlyWettedByLastMove = 0;
    bool dustRuleHeld = true;  // dust = 255 - 8 per wet drop, while washing
    int wipeWhenNextShown = -1;
    int nextShownBeforeFifth = 0;
    int wipesWhenDryingEnded = -1;
    std::vector<int> stages;            // every value _stage took, in order
    std::vector<int> markers;           // every value of the phase marker, in order
    std::map<int, StageEnd> stageEnds;  // with measureStageEnds: from the tap for stage 7
    bool paintPopupOpened = false;
    std::string stoppedAt;              // the moment the bot stopped at (see stopAt), or ""
    std::vector<std::string> failures;  // where the bot could not go on
};

class TreatmentBot {
  public:
    explicit TreatmentBot(int finger, std::vector<std::string> extraArgs = {});

    // Plays from the level screen to the opening of the painting popup.
    Measured playToPaintPopup();
    // The same, stopping at `moment` (a name onMoment is called with) with the game left there.
    Measured playUntil(const std::string& moment);
    gamerun::GameProcess& game() { return game_; }
    std::string shotDir;  // when set, a screenshot of each phase is written there
    // Called at each moment worth a look, with the game held between frames so the callee may
    // send commands of its own (a screenshot): "washing" (the shower held, mid-stream), "next"
    // (zoomed in after the next button), "stageN" (stage N ready, its page shown), "stageN-tool"
    // (its tool just taken, the target shown; not for the tapped stage 7), "chooser" (the
    // bandage chooser listening), "paint-popup" (the painting popup just opened).
    std::function<void(const std::string& moment)> onMoment;
    // Called after each passing move of a graded stage (1, 2, 6, 8), with the moves made so far
    // and whether that move finished the stage; the game is held between frames there too.
    std::function<void(int stage, int moves, bool finished)> onGradedMove;
    // When set, the bot stops at that moment and leaves the game (and any touch held) as it is.
    std::string stopAt;
    // When set, the bot also stops by the guidance's moments, each through onMoment: "stageN-begun"
    // (stage N ready, before any page turn), "stageN-released" (its tool taken and let go at
    // once, then taken again; not for the tapped stage 7), "monsters" and "kato" (each carrying
    // phase begun), "ITEM-returned" (a carried item let go short of the plate, then carried on).
    bool guidanceMoments = false;
    // When set, the bot also stops by "washed" and "dried", each through onMoment: the frame the
    // washing or the drying ended in, the finger still down.
    bool washingEnds = false;
    // Carries the second monster and the second kato piece first, and zaps the germs from the
    // last to the first.
    bool secondFirst = false;
    // When set, the bot watches every frame after each stage's finishing move until input is
    // back and the stage has moved on (into Measured::stageEnds) before it lifts the finger.
    bool measureStageEnds = false;

  private:
    const gamerun::Json& look();
    // The treatment scene's member `key` in the last dump; a missing one fails the test.
    int member(const char* key) const;
    int stage() const { return member("_stage"); }
    int marker() const { return member("phase"); }
    bool toolActive() const;
    bool inputOn() const;
    void step(const std::string& command, int frames = 1);
    void waitSeconds(double s);
    bool waitFor(const std::function<bool()>& done, double timeout);
    void shot(const std::string& name);
    void fail(const std::string& what);
    bool reached(const std::string& moment);  // true when the bot stops there
    bool stopped() const { return !m_.stoppedAt.empty(); }
    bool goingOn() const { return m_.failures.empty() && !stopped(); }

    void enterTreatment();
    void wash();
    void dry();
    void pressNext();
    void playStage(int s);
    void dragToolOntoTarget(int s);
    void workGradedStage(int s);
    void watchStageEnd(int s);
    void zapGerms();
    // Carries both items to the plate; `pickedKey` is the member that tells one is held.
    void carry(std::vector<std::string> items, const std::string& pickedKey);
    void tapXray();
    void chooseBandage();
    void turnPage();

    int finger_;
    gamerun::GameProcess game_;
    gamerun::Json last_;
    Measured m_;
    double touchX_ = 0, touchY_ = 0;
};

}  // namespace treatmentbot
