// The menus and the overlays as they move, frame by frame: the scene tree sampled every few
// frames through what a child sees and does, against the approved timeline in
// tests/game/references/timeline/. The layout tour looks at each phase once, when everything
// stands still; the pulses, beats, slides, fades, the cut's path and the balloons' rise happen
// between those moments, and a timing, a target scale or a step changed there is seen only at
// the frames in between. Each sample writes its frame, the transition, the game layers'
// members, and the lines of the nodes that changed since the sample before (new or changed
// lines, "gone" for a node that left); the event lines that came in between stand before it
// word for word, with their times. Numbers agree to 0.02 (see LayoutLines.h).
// BOOBOO_UPDATE_REFERENCES=1 writes the timelines as the new references.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/LayoutLines.h"
#include "tests/game/PhaseTour.h"
#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::findNode;
using gamerun::GameProcess;
using gamerun::Json;

std::string numberText(double v) {
    std::ostringstream out;
    out.precision(6);
    out << v;
    return out.str();
}

// A game played by commands, with the timeline of what it showed.
class Timeline {
  public:
    explicit Timeline(GameProcess& game) : game_(game), seenOutput_(game.output().size()) {}

    void send(const std::string& command) { game_.send(command); }

    // One sample now; returns the dump.
    Json sample() {
        Json dump = game_.dump();
        const auto& output = game_.output();
        for (; seenOutput_ < output.size(); ++seenOutput_) lines.push_back(output[seenOutput_]);
        if (dump.isNull()) return dump;
        lines.push_back("== frame " + numberText(fieldOf(dump, "frame").number()));
        const Json& transition = fieldOf(dump, "transition");
        if (!transition.isNull()) {
            lines.push_back("transition " + fieldOf(transition, "kind").string() + " " +
                            numberText(fieldOf(transition, "duration").number()) +
                            " elapsed=" + numberText(fieldOf(transition, "elapsed").number()));
        }
        lines.push_back(std::string("input ") + (fieldOf(dump, "input").boolean() ? "on" : "off"));
        for (const Json& layer : fieldOf(dump, "layers").items()) {
            std::string line = "layer " + fieldOf(layer, "class").string();
            const Json& members = fieldOf(layer, "members");
            for (const auto& [key, v] : members.members()) {
                const bool isBool = v.kind() == Json::Kind::Bool;
                line +=
                    " " + key + "=" + (isBool ? (v.boolean() ? "1" : "0") : numberText(v.number()));
            }
            lines.push_back(line);
        }
        std::vector<std::string> nodes;
        layoutlines::flatten(fieldOf(dump, "root"), nodes, true);
        std::map<std::string, std::string> now;
        for (const std::string& line : nodes) {
            const std::string path = line.substr(0, line.find(' '));
            now[path] = line;
            auto before = last_.find(path);
            if (before == last_.end() || !layoutlines::agree(before->second, line)) {
                lines.push_back(line);
            }
        }
        for (const auto& [path, line] : last_) {
            if (!now.contains(path)) lines.push_back("gone " + path);
        }
        last_ = std::move(now);
        return dump;
    }

    // `count` samples, `step` frames apart.
    void every(int step, int count) {
        for (int i = 0; i < count; ++i) {
            send("frames " + std::to_string(step));
            sample();
        }
    }

    std::vector<std::string> lines;

  private:
    GameProcess& game_;
    size_t seenOutput_;
    std::map<std::string, std::string> last_;
};

std::string point(double x, double y) {
    return std::to_string(static_cast<int>(std::lround(x))) + "," +
           std::to_string(static_cast<int>(std::lround(y)));
}

std::string centreOf(const Json& node) {
    const gamerun::ScreenBox b = gamerun::screenBoxOf(node);
    return point(b.cx(), b.cy());
}

// ---------------------------------------------------------------------------------------
// The menus: the splash, the main screen's entrance and its buttons' pulse, the sound
// switch and its lock, the play button's press and fade, the level screen's cards, a card
// chosen and the slide into its treatment.

void playMenus(Timeline& t) {
    t.sample();
    t.every(5, 100);  // through the main screen's entrance and two rounds of its pulses
    t.send("tap @soundButton");
    t.every(3, 10);
    t.send("tap @soundButton");  // within the lock: nothing changes
    t.every(5, 8);
    t.send("tap @soundButton");  // after it: the music comes back
    t.every(5, 6);
    t.send("tap @playButton");
    t.every(5, 40);  // the press, the fade, the level screen's first second
    t.every(5, 30);  // the cards' pulse
    t.send("tap @legs[2]");
    t.every(4, 20);  // the hold, the slide into the treatment
}

class MenusTimeline : public ::testing::TestWithParam<const char*> {};

TEST_P(MenusTimeline, FromTheSplashToAChosenFinger) {
    GameProcess game({"--window", GetParam()});
    Timeline t(game);
    playMenus(t);
    EXPECT_EQ(game.finish(), 0);
    layoutlines::compareWithReference(std::string("timeline/menus-") + GetParam() + ".txt",
                                      t.lines);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenusTimeline, ::testing::Values("768x1024", "1024x768"),
                         [](const auto& info) {
                             return std::string(info.param) == "768x1024" ? "Portrait"
                                                                          : "Landscape";
                         });

// ---------------------------------------------------------------------------------------
// The painting popup and the balloon game of finger 1: the mask's capture, the pencils' and
// buttons' feedback, the scissors taken and let go, the cut along its path, the balloons
// rising, five pink pops and the count, and the way back to the level screen with the
// finger's sticker.

// The first pink balloon drawn whole inside the window, or null.
const Json* pinkInView(const Json& dump) {
    const double height = fieldOf(dump, "window")[1].number();
    for (const Json* b : gamerun::nodesNamed(fieldOf(dump, "root"), "balloon")) {
        if (fieldOf(*b, "texture").string() != "balloons02.png") continue;
        if (fieldOf(*b, "sx").number() == 0) continue;
        const gamerun::ScreenBox box = gamerun::screenBoxOf(*b);
        if (box.y > 10 && box.y + box.h < height - 10) return b;
    }
    return nullptr;
}

void playPaintAndBalloons(Timeline& t) {
    t.sample();
    t.every(6, 25);  // the mask at 1.0 s, touches from 2.0 s
    const Json open = t.sample();
    const Json* pato = findNode(fieldOf(open, "root"), "colorPato");
    ASSERT_NE(pato, nullptr);
    const gamerun::ScreenBox picture = gamerun::screenBoxOf(*pato);

    t.send("tap @pencils[3]");
    t.every(3, 10);
    t.send("tap @toolButtons[1]");
    t.every(3, 10);
    // The scissors taken from their button, moved about and let go away from the picture.
    t.send("down @toolButtons[3]");
    t.every(2, 3);
    t.send("move " + point(picture.x - 40, picture.y + picture.h + 40));
    t.every(2, 3);
    t.send("up " + point(picture.x - 40, picture.y + picture.h + 40));
    t.every(2, 3);
    // Taken again and brought onto the small square on the picture's edge where the cut
    // starts, at (384, 419) of the popup's layer: the cut. The layer's points reach the screen
    // as the button's do.
    const Json& button = gamerun::nodeIn(open, "toolButtons[3]");
    const gamerun::ScreenBox buttonBox = gamerun::screenBoxOf(button);
    const double scale = buttonBox.w / fieldOf(button, "w").number();
    const double cutX = buttonBox.cx() + (384 - fieldOf(button, "x").number()) * scale;
    const double cutY = buttonBox.cy() - (419 - fieldOf(button, "y").number()) * scale;
    t.send("drag @toolButtons[3] " + point(cutX, cutY) + " 0.5");
    t.every(3, 40);
    // The balloons: their rise, a pink one popped, the count.
    t.every(5, 40);
    for (int pop = 0; pop < 5; ++pop) {
        Json now = t.sample();
        for (int wait = 0; wait < 30 && !pinkInView(now); ++wait) {
            t.send("frames 5");
            now = t.sample();
        }
        const Json* pink = pinkInView(now);
        ASSERT_NE(pink, nullptr) << "no pink balloon in view";
        t.send("tap " + centreOf(*pink));
        t.every(2, 8);
        t.every(10, 3);
    }
    // After the fifth pop another touch's end asks for the way back a second time, which
    // changes nothing; then the wait, the fade to the level screen, the sticker on the
    // finger's card.
    const Json won = t.sample();
    t.send("tap " +
           point(fieldOf(won, "window")[0].number() / 2, fieldOf(won, "window")[1].number() / 2));
    t.every(6, 50);
}

TEST(PopupsTimeline, PaintingCutAndBalloonsPortrait) {
    GameProcess game(std::vector<std::string>{});
    phasetour::recordedVisitToPainting(game);
    ASSERT_FALSE(HasFailure());
    Timeline t(game);
    playPaintAndBalloons(t);
    EXPECT_EQ(game.finish(), 0);
    layoutlines::compareWithReference("timeline/popups-768x1024.txt", t.lines);
}

TEST(PopupsTimeline, PaintingCutAndBalloonsLandscape) {
    treatmentbot::TreatmentBot bot(1, {"--window", "1024x768"});
    ASSERT_TRUE(bot.playToPaintPopup().paintPopupOpened);
    Timeline t(bot.game());
    playPaintAndBalloons(t);
    EXPECT_EQ(bot.game().finish(), 0);
    layoutlines::compareWithReference("timeline/popups-1024x768.txt", t.lines);
}

}  // namespace
