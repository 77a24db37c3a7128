// The treatment scene played through scripts: each case starts from a phase that the treatment
// bot reached (tests/scripts/treatment/to_*.script) and checks one rule of the scene.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace {

using gamerun::fieldOf;
using gamerun::findNode;
using gamerun::Json;
using gamerun::RunResult;

// A phase prefix followed by a case.
RunResult play(const std::string& prefix, const std::string& scenario) {
    // The two texts run as one script, so the case goes on from the state the prefix leaves, and
    // counts over the run also take in the prefix's own events.
    return gamerun::runGame(gamerun::scriptText("treatment/to_" + prefix + ".script") +
                            gamerun::scriptText("treatment/" + scenario));
}

// A missing scene, member, node or field fails the test: none can pass by reading as 0 or -1.
int member(const Json& dump, const char* name) {
    // The cast drops any fraction, so this suits whole-number members such as _stage or phase.
    return static_cast<int>(gamerun::fieldOf(gamerun::treatmentMembers(dump), name).number());
}

// A boolean in the dump, so it cannot be read through member(), which asks for a number.
bool toolActive(const Json& dump) {
    return gamerun::fieldOf(gamerun::treatmentMembers(dump), "_toolActive").boolean();
}

// Numeric fields only; the cases read "visible" with fieldOf and boolean() instead.
double prop(const Json& dump, const std::string& node, const char* key) {
    return gamerun::fieldOf(gamerun::nodeIn(dump, node), key).number();
}

// Several nodes may share one name, as two held pictures named "tool" do, so the texture tells
// which of them count.
int countNamed(const Json& dump, const std::string& name, const std::string& texture) {
    int n = 0;
    for (const Json* node : gamerun::nodesNamed(fieldOf(dump, "root"), name)) {
        n += gamerun::fieldOf(*node, "texture").string() == texture ? 1 : 0;
    }
    return n;
}

// Stage 1 fades the wound and fills the water by 5 for each passing event: 20 events take the
// wound from 255 to 155 and the water from 0 to 100. The dumps follow hold, release, the tool's
// return and a second hold.
TEST(TreatmentScripts, AReleaseMidStageKeepsTheProgress) {
    RunResult run = play("stage0", "release_mid_stage.script");
    ASSERT_EQ(run.exitCode, 0);
    // An assertion, not an expectation: the indexing below would read past the end if the script
    // made fewer dumps.
    ASSERT_EQ(run.dumps.size(), 4u);
    const Json& held = run.dumps[0];
    EXPECT_EQ(member(held, "_stage"), 1);
    EXPECT_EQ(prop(held, "injuries[1]", "opacity"), 155);
    EXPECT_EQ(prop(held, "water", "opacity"), 100);

    const Json& lifted = run.dumps[1];
    EXPECT_FALSE(toolActive(lifted));
    // Thumbs are numbered one above their stage, so panelThumbs[2] belongs to stage 1. Just after
    // the release its actions already run while it is still at opacity 0; the next dump has it at
    // 255.
    EXPECT_GT(prop(lifted, "panelThumbs[2]", "actions"), 0) << "the thumb pulses again";
    EXPECT_EQ(prop(lifted, "panelThumbs[2]", "opacity"), 0);

    const Json& later = run.dumps[2];
    EXPECT_EQ(prop(later, "panelThumbs[2]", "opacity"), 255);
    // Looked up with findNode because the node's absence is the wanted result; prop would fail the
    // test on it.
    EXPECT_EQ(findNode(fieldOf(later, "root"), "tool"), nullptr) << "the tool flew back and went";
    EXPECT_EQ(member(later, "_stage"), 1);
    EXPECT_EQ(prop(later, "injuries[1]", "opacity"), 155);
    EXPECT_EQ(prop(later, "water", "opacity"), 100);

    const Json& again = run.dumps[3];
    // One more event moves both by a single step, 155 to 150 and 100 to 105, so the second hold
    // starts from the kept values and not from 255 and 0.
    EXPECT_EQ(prop(again, "injuries[1]", "opacity"), 150);
    EXPECT_EQ(prop(again, "water", "opacity"), 105);
}

// The first dump has the tool short of its target and still held; the later ones follow the
// finishing move of stage 0.
TEST(TreatmentScripts, AToolJustShortOfItsTargetOnlyFollowsTheFinger) {
    RunResult run = play("stage0", "short_of_target.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 4u);
    EXPECT_TRUE(toolActive(run.dumps[0]));
    EXPECT_EQ(prop(run.dumps[0], "tool", "x"), 358);
    EXPECT_FALSE(toolActive(run.dumps[1]));
    // Read from a later dump than _toolActive, because _stage moves on only 0.9 s after the
    // finishing move.
    EXPECT_EQ(member(run.dumps[2], "_stage"), 1);
    // The finger lifted inside the 1.0 s hold is never delivered: no point is logged for it.
    EXPECT_FALSE(run.has("log: Vec2(362,"));
    // SelectedTool counts from 1 and _stage from 0, so the tool of stage 1 is logged as 2.
    EXPECT_TRUE(run.has("log: SelectedTool==2")) << "the next touch after the hold works";
    EXPECT_EQ(member(run.dumps[3], "SelectedTool"), 2);
}

TEST(TreatmentScripts, ThePageButtonAtTheWrongTimeDoesNothing) {
    // The phase is the value the prefix reaches, and the button must leave it as it is.
    struct Case {
        const char* prefix;
        int phase;
    };
    for (const Case& c : {Case{"stage0", -1}, Case{"monsters", 20}, Case{"kato", 30}}) {
        // Only the stage0 prefix needs the early script; the other two share one.
        RunResult run =
            play(c.prefix, c.prefix == std::string("stage0") ? "page_button_early.script"
                                                             : "page_button_now.script");
        ASSERT_EQ(run.exitCode, 0) << c.prefix;
        const Json& dump = run.lastDump();
        EXPECT_EQ(member(dump, "phase"), c.phase) << c.prefix;
        // A scale of 0 keeps a thumb out of sight. Thumb 5 has not come up at phase -1 but already
        // stands at full size in phases 20 and 30, so the wanted value depends on the case.
        EXPECT_EQ(prop(dump, "panelThumbs[5]", "sx"), c.phase == -1 ? 0 : 1) << c.prefix;
        EXPECT_EQ(prop(dump, "panelThumbs[9]", "sx"), 0) << c.prefix;
        EXPECT_EQ(prop(dump, "panelHand", "sx"), 0) << c.prefix;
    }
}

// The first dump shows that thumb 9 stays hidden before the x-ray is done; the other two follow
// one turn of the page and then another.
TEST(TreatmentScripts, PageThreeWaitsForTheXrayAndTurnsAgainOnEveryTouch) {
    RunResult run = play("xray", "page_three_twice.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_EQ(prop(run.dumps[0], "panelThumbs[9]", "sx"), 0);
    EXPECT_EQ(member(run.dumps[1], "_stage"), 8);
    // The thumb pulses, so its scale is checked against a lower bound and not an exact value.
    EXPECT_GT(prop(run.dumps[1], "panelThumbs[9]", "sx"), 0.85);
    EXPECT_EQ(prop(run.dumps[1], "panelThumbs[8]", "sx"), 0);
    // A second touch adds a pulse to the one already running, hence more than one action, while
    // the phase stays at 40.
    EXPECT_GT(prop(run.dumps[2], "panelThumbs[9]", "actions"), 1) << "one more pulse";
    EXPECT_EQ(member(run.dumps[2], "phase"), 40);
}

// _monsterPicked holds one number, so with both monsters under the touch it ends as 2, although
// both were raised to z 30.
TEST(TreatmentScripts, BothMonstersUnderOneTouchAreBothRaised) {
    RunResult run = play("monsters", "both_monsters.script");
    ASSERT_EQ(run.exitCode, 0);
    const Json& held = run.dumps.at(0);
    EXPECT_EQ(member(held, "_monsterPicked"), 2);
    EXPECT_EQ(prop(held, "monster1", "z"), 30);
    EXPECT_EQ(prop(held, "monster2", "z"), 30);
    const Json& after = run.dumps.at(1);
    EXPECT_EQ(member(after, "_monsterPicked"), 0);
    // The release lowers only the monster that _monsterPicked names, which is why monster1 keeps
    // its raised z.
    EXPECT_EQ(prop(after, "monster2", "z"), -1);
    EXPECT_EQ(prop(after, "monster1", "z"), 30) << "the monster left behind stays in front";
    EXPECT_EQ(prop(after, "monsterHand1", "sx"), 1);
    EXPECT_EQ(prop(after, "plate", "x"), 1413);
}

// No point of finger 1's art lies in both kato pieces' boxes (they are 105 apart and 60 wide),
// so one touch can take only one: these are the release rules for each.
TEST(TreatmentScripts, KatoPiecesReturnAndOnlyPieceOneBringsTheHandsBack) {
    // Dumps 0 and 1 are piece 1 held and released, dumps 2 and 3 the same for piece 2. Holding a
    // piece hides its base, and letting go shows it again.
    RunResult run = play("kato", "kato_release.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 4u);
    EXPECT_EQ(member(run.dumps[0], "_katoPicked"), 1);
    EXPECT_FALSE(fieldOf(gamerun::nodeIn(run.dumps[0], "katoBase1"), "visible").boolean());
    EXPECT_EQ(prop(run.dumps[0], "katoHand1", "sx"), 0);
    EXPECT_EQ(member(run.dumps[1], "_katoPicked"), 0);
    EXPECT_TRUE(fieldOf(gamerun::nodeIn(run.dumps[1], "katoBase1"), "visible").boolean());
    EXPECT_EQ(prop(run.dumps[1], "katoHand1", "sx"), 1);
    EXPECT_EQ(prop(run.dumps[1], "katoPiece1", "z"), 3);
    EXPECT_EQ(member(run.dumps[2], "_katoPicked"), 2);
    EXPECT_EQ(member(run.dumps[3], "_katoPicked"), 0);
    // Hand 1 was back at scale 1 in dump 1, so 0 here means that taking piece 2 hid it and that
    // its release did not bring it back.
    EXPECT_EQ(prop(run.dumps[3], "katoHand1", "sx"), 0);
    EXPECT_EQ(prop(run.dumps[3], "katoHand2", "sx"), 0);
    EXPECT_TRUE(fieldOf(gamerun::nodeIn(run.dumps[3], "katoBase2"), "visible").boolean());
}

// Each touch of the thumb adds another node named "tool", and the tap that ends stage 7 takes away
// only one of them.
TEST(TreatmentScripts, TheXrayThumbTouchedTwiceLeavesTheEarlierPicture) {
    RunResult run = play("xray", "xray_twice.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_EQ(member(run.dumps[0], "_stage"), 7) << "no picture yet: nothing to tap";
    EXPECT_EQ(countNamed(run.dumps[1], "tool", "crack-born.png"), 2);
    // An exact count: both touches were accepted, neither one ignored.
    EXPECT_EQ(run.count("log: SelectedTool==8"), 2u);
    const Json& after = run.dumps[2];
    EXPECT_EQ(member(after, "_stage"), 8);
    EXPECT_EQ(countNamed(after, "tool", "crack-born.png"), 1);
    EXPECT_EQ(countNamed(after, "tool", "xray.png"), 0);
}

TEST(TreatmentScripts, TheXrayPictureTakesOneTap) {
    RunResult run = play("xray", "xray_tapped_twice.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_EQ(countNamed(run.dumps[0], "tool", "xray.png"), 1);
    EXPECT_EQ(member(run.dumps[0], "_stage"), 7);
    const Json& after = run.dumps[1];
    EXPECT_EQ(member(after, "_stage"), 8) << "one step on";
    EXPECT_EQ(countNamed(after, "tool", "xray.png"), 0);
    // one tap sound for the thumb, one for the picture; one burst
    const double picked = run.timeOf("log: SelectedTool==8");
    size_t taps = 0;
    for (double t : run.timesOf("sound: tap button.mp3")) taps += t >= picked ? 1 : 0;
    EXPECT_EQ(taps, 2u);
    size_t bursts = 0;
    for (double t : run.timesOf("sound: particle 1.mp3")) bursts += t >= picked ? 1 : 0;
    EXPECT_EQ(bursts, 1u);
}

// The germ monsters' eyes in the treatment scene: every 0.5 s from the scene's start, each
// monster's eyes flash for 0.05 s, monster 2's 1.0 s after the call and monster 1's 1 to 2 s
// after it, so neither flashes before 1.5 s and monster 2 on a steady beat from then on.
TEST(TreatmentScripts, TheMonstersEyesFlashOnTheirBeats) {
    std::string script = "wait 7.2\ntap @playButton\nwait 3\ntap @legs[1]\n";
    for (int i = 0; i < 240; ++i) script += "frames 1\ndump\n";
    RunResult run = gamerun::runGame(script);
    ASSERT_EQ(run.exitCode, 0);
    const double start = run.timeOf("scene: PlayArea");
    ASSERT_GT(start, 0);
    const int startFrame = static_cast<int>(std::lround(start * 60));
    std::vector<int> eyes1, eyes2;  // frames from the scene's start with the eyes shown
    int last = 0;
    for (const Json& dump : run.dumps) {
        if (!gamerun::findTreatmentMembers(dump)) continue;  // the level screen still
        last = static_cast<int>(fieldOf(dump, "frame").number()) - startFrame;
        if (fieldOf(gamerun::nodeIn(dump, "monsterEb1"), "visible").boolean())
            eyes1.push_back(last);
        if (fieldOf(gamerun::nodeIn(dump, "monsterEb2"), "visible").boolean())
            eyes2.push_back(last);
    }
    ASSERT_GT(last, 200);
    std::vector<int> beat;
    for (int f = 90; f <= last; ++f) {
        if ((f - 90) % 30 < 3) beat.push_back(f);
    }
    EXPECT_EQ(eyes2, beat) << "monster 2's eyes: 3 frames every 30 from 1.5 s";
    ASSERT_FALSE(eyes1.empty());
    EXPECT_GE(eyes1.front(), 90) << "monster 1's eyes not before 1.5 s";
    EXPECT_LE(eyes1.front(), 150) << "nor after 2.5 s";
}

TEST(TreatmentScripts, TheLevelButtonWorksInEveryPhase) {
    for (const char* prefix : {"washing", "stage0", "monsters", "kato", "xray"}) {
        RunResult run = play(prefix, "level_button.script");
        ASSERT_EQ(run.exitCode, 0) << prefix;
        // The prefix may tap buttons too, so the last tap is taken as the level button's.
        const auto taps = run.timesOf("sound: tap button.mp3");
        ASSERT_FALSE(taps.empty()) << prefix;
        const auto changes = run.timesOf("scene: LevelScreen fade 0.5");
        ASSERT_EQ(changes.size(), 2u) << prefix << ": from the main screen, then back";
        // The scene change comes 0.5 s after the tap; the tolerance of 0.02 is a little over one
        // frame of 1/60 s.
        EXPECT_NEAR(changes.back(), taps.back() + 0.5, 0.02) << prefix;
        EXPECT_EQ(fieldOf(fieldOf(run.lastDump(), "layers")[0], "class").string(), "LevelScreen")
            << prefix;
    }
}

TEST(TreatmentScripts, TheShowerHeadCarriesOneStream) {
    RunResult run = play("washing", "shower_stream.script");
    ASSERT_EQ(run.exitCode, 0);
    const Json* shower = findNode(fieldOf(run.lastDump(), "root"), "shower");
    ASSERT_NE(shower, nullptr);
    int streams = 0;
    // Only the shower's direct children are looked at, which is where a second stream would hang.
    for (const Json& child : fieldOf(*shower, "children").items()) {
        streams += fieldOf(child, "class").string() == "Particles" ? 1 : 0;
    }
    EXPECT_EQ(streams, 1);
    // The loop sound starts three times but there is still one stream, so starting the water again
    // does not add another.
    EXPECT_EQ(run.count("sound-loop: shower.mp3"), 3u);
}

// The dump while the second finger is down or just gone, and the one after the first finger
// moved on: the first keeps its hold as well as the second changing nothing.
std::pair<const Json&, const Json&> heldThenMoved(const RunResult& run) {
    return {run.dumps.at(run.dumps.size() - 2), run.dumps.back()};
}

TEST(TreatmentScripts, ASecondFingerChangesNothingWhileTheShowerIsHeld) {
    RunResult run = play("washing", "second_finger_shower.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GE(run.dumps.size(), 2u);
    const auto [held, moved] = heldThenMoved(run);
    EXPECT_EQ(run.count("scene: LevelScreen"), 1u) << "only the way in from the main screen";
    EXPECT_EQ(prop(held, "shower", "tag"), 10);
    EXPECT_EQ(prop(held, "shower", "x"), 380);
    // the first finger still carries the shower head, its stream on
    EXPECT_EQ(prop(moved, "shower", "tag"), 10);
    EXPECT_EQ(prop(moved, "shower", "x"), 420);
    EXPECT_EQ(prop(moved, "shower", "y"), prop(held, "shower", "y") - 50);
    // its loop stops only when the first finger lifts
    EXPECT_EQ(run.count("sound-stop: "), 1u);
    EXPECT_DOUBLE_EQ(run.timeOf("sound-stop: "), run.timeOf("log: Vec2(420,727)"));
}

TEST(TreatmentScripts, ASecondFingerChangesNothingWhileAToolIsHeld) {
    RunResult run = play("stage0", "second_finger_tool.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GE(run.dumps.size(), 2u);
    const auto [held, moved] = heldThenMoved(run);
    EXPECT_EQ(run.count("scene: LevelScreen"), 1u) << "only the way in from the main screen";
    EXPECT_EQ(run.count("log: SelectedTool==1"), 1u);
    EXPECT_TRUE(toolActive(held));
    EXPECT_EQ(prop(held, "tool", "x"), 300);
    // the first finger still carries the clipper
    EXPECT_TRUE(toolActive(moved));
    EXPECT_EQ(prop(moved, "tool", "x"), 340);
    EXPECT_EQ(prop(moved, "tool", "y"), prop(held, "tool", "y") - 50);
}

TEST(TreatmentScripts, ASecondFingerCannotTakeTheOtherMonster) {
    RunResult run = play("monsters", "second_finger_monster.script");
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GE(run.dumps.size(), 2u);
    const auto [held, moved] = heldThenMoved(run);
    EXPECT_EQ(member(held, "_monsterPicked"), 1);
    EXPECT_EQ(prop(held, "monster2", "z"), -1);
    // the first finger still carries monster 1, and monster 2 stays put
    EXPECT_EQ(member(moved, "_monsterPicked"), 1);
    EXPECT_EQ(prop(moved, "monster1", "x"), prop(held, "monster1", "x") + 20);
    EXPECT_EQ(prop(moved, "monster1", "y"), prop(held, "monster1", "y") - 50);
    EXPECT_EQ(prop(moved, "monster2", "x"), prop(held, "monster2", "x"));
    EXPECT_EQ(prop(moved, "monster2", "z"), -1);
}

}  // namespace
