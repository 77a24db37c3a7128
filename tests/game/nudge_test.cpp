// The gentle nudge, played through the real binary: a child who stops in a phase whose next
// step is a drag sees the ghost hand (`nudge`) 6 s after the last touch, gliding from the thing
// to press to where it goes, again every 6 s, gone the moment the screen is touched; following
// its path moves the rules on. It never shows while input is held off, an overlay is open or
// the next step is a tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "tests/game/GameRun.h"
#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::findNode;
using gamerun::GameProcess;
using gamerun::Json;
using gamerun::nodeIn;

constexpr double kFrame = 1.0 / 60;
constexpr double kQuiet = 6.0;
// The glide's parts, as the game times them: fade in and press, then the glide itself.
constexpr double kBeforeGlide = 0.25 + 0.15;
constexpr double kGlide = 1.2;
// A place on the table beside the hand where a touch takes hold of nothing, in every phase.
constexpr const char* kNowhere = "745,560";

struct Point {
    double x = 0, y = 0;
};

double num(const Json& node, const char* key) {
    return fieldOf(node, key).number();
}

int member(const Json& dump, const char* name) {
    return static_cast<int>(fieldOf(gamerun::treatmentMembers(dump), name).number());
}

bool shown(const Json& dump) {
    const Json& hand = nodeIn(dump, "nudge");
    return fieldOf(hand, "visible").boolean() && num(hand, "opacity") > 0;
}

Point layerPlace(const Json& node) {
    return {num(node, "x"), num(node, "y")};
}

// A point of the finger picture's own space in the treatment layer's space.
Point onLayer(const Json& finger, Point q) {
    return {num(finger, "x") + (q.x - num(finger, "ax") * num(finger, "w")) * num(finger, "sx"),
            num(finger, "y") + (q.y - num(finger, "ay") * num(finger, "h")) * num(finger, "sy")};
}

// Where the ghost's fingertip is on the screen, in window pixels: its anchor in its box.
Point fingertipOnScreen(const Json& hand) {
    const auto box = gamerun::screenBoxOf(hand);
    return {box.x + num(hand, "ax") * box.w, box.y + (1 - num(hand, "ay")) * box.h};
}

std::string at(Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f,%.2f", p.x, p.y);
    return text;
}

void expectNear(Point got, Point want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.5) << what;
    EXPECT_NEAR(got.y, want.y, 0.5) << what;
}

// The time of the last event line holding `text`, or -1.
double lastTimeOf(const GameProcess& game, const std::string& text) {
    double t = -1;
    for (const std::string& line : game.output()) {
        if (line.find(text) != std::string::npos) std::sscanf(line.c_str(), "[%lf]", &t);
    }
    return t;
}

void playScript(GameProcess& game, const std::string& relative) {
    std::istringstream lines(gamerun::scriptText(relative));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') game.send(line);
    }
}

// Runs the clock on to `when` (a frame time), as whole frames.
void runTo(GameProcess& game, double now, double when) {
    const long frames = std::lround((when - now) / kFrame);
    if (frames > 0) game.send("frames " + std::to_string(frames));
}

// What the ghost showed in one glide: where it pressed and where it let go, in the layer and on
// the screen.
struct Glide {
    Point from, to, fromScreen, toScreen;
};

// From a quiet moment `since` (the last touch's end, or input back): hidden up to the frame
// before since + 6 s, shown from that frame on at its start, half-way along at mid-glide, and
// at its end once the glide is over.
Glide expectGlideAfter(GameProcess& game, double since) {
    Glide g;
    runTo(game, num(game.dump(), "time"), since + kQuiet - kFrame);
    EXPECT_FALSE(shown(game.dump())) << "before the quiet time is over";
    game.send("frames 1");
    Json start = game.dump();
    EXPECT_TRUE(fieldOf(nodeIn(start, "nudge"), "visible").boolean()) << "on time, at 6 s";
    EXPECT_GT(num(nodeIn(start, "nudge"), "actions"), 0);
    g.from = layerPlace(nodeIn(start, "nudge"));
    runTo(game, num(start, "time"), num(start, "time") + kBeforeGlide + kGlide / 2);
    Json mid = game.dump();
    EXPECT_TRUE(shown(mid));
    runTo(game, num(mid, "time"), num(start, "time") + kBeforeGlide + kGlide + 0.1);
    Json end = game.dump();
    EXPECT_TRUE(shown(end));
    g.to = layerPlace(nodeIn(end, "nudge"));
    g.fromScreen = fingertipOnScreen(nodeIn(start, "nudge"));
    g.toScreen = fingertipOnScreen(nodeIn(end, "nudge"));
    expectNear(layerPlace(nodeIn(mid, "nudge")), {(g.from.x + g.to.x) / 2, (g.from.y + g.to.y) / 2},
               "half-way at mid-glide, on the straight path");
    return g;
}

// A touch where it takes hold of nothing; the time its end was delivered.
double touchNowhere(GameProcess& game) {
    game.send("tap " + std::string(kNowhere));
    game.send("frames 1");
    game.dump();
    return lastTimeOf(game, "log: Vec2(");
}

// One kind of phase: the script that reaches it, where the ghost must press, and what
// following the ghost's path must change.
struct PhaseCase {
    const char* phase;
    std::function<Point(const Json& dump)> press;
    std::function<bool(const Json& before, const Json& after)> progressed;
};

const Json& fingerOf(const Json& dump) {
    return nodeIn(dump, "finger");
}

Point boxCentreOnLayer(const Json& dump, const char* name) {
    const Json& box = fieldOf(nodeIn(dump, name), "box");
    return onLayer(fingerOf(dump),
                   {box[0].number() + box[2].number() / 2, box[1].number() + box[3].number() / 2});
}

bool delivered(const Json& dump, const char* name) {
    return num(nodeIn(dump, name), "opacity") == 254;
}

const PhaseCase kPhases[] = {
    {"washing", [](const Json& d) { return layerPlace(nodeIn(d, "shower")); },
     [](const Json& before, const Json& after) {
         return num(nodeIn(after, "dust"), "opacity") < num(nodeIn(before, "dust"), "opacity");
     }},
    {"stage0", [](const Json& d) { return layerPlace(nodeIn(d, "panelThumbs[1]")); },
     [](const Json&, const Json& after) { return member(after, "_stage") == 1; }},
    {"monsters", [](const Json& d) { return boxCentreOnLayer(d, "monster1"); },
     [](const Json&, const Json& after) { return delivered(after, "monster1"); }},
    {"kato",
     [](const Json& d) { return onLayer(fingerOf(d), layerPlace(nodeIn(d, "katoPiece1"))); },
     [](const Json&, const Json& after) { return delivered(after, "katoPiece1"); }},
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << c.phase;
}

class EveryDragPhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(EveryDragPhase, ShowsOnTimeOnItsPathGoesAtATouchAndItsPathWorks) {
    const PhaseCase& c = GetParam();
    GameProcess game(gamerun::Launch{});
    playScript(game, std::string("treatment/to_") + c.phase + ".script");
    game.send("wait 3");
    ASSERT_TRUE(fieldOf(game.dump(), "input").boolean());

    // The quiet time counts from the end of the last touch, and the hand glides again every 6 s.
    const double lifted = touchNowhere(game);
    ASSERT_GT(lifted, 0);
    const Json before = game.dump();
    const Glide first = expectGlideAfter(game, lifted);
    expectNear(first.from, c.press(before), "it presses the thing to take");
    const Glide second = expectGlideAfter(game, lifted + kQuiet);
    expectNear(second.from, first.from, "the same glide again");
    expectNear(second.to, first.to, "to the same place");

    // A touch sends it away in the very frame it is delivered.
    const Json mid = game.dump();
    runTo(game, num(mid, "time"), lifted + 3 * kQuiet + kBeforeGlide + kGlide / 2);
    ASSERT_TRUE(shown(game.dump()));
    game.send(std::string("down ") + kNowhere);
    game.send("frames 1");
    EXPECT_FALSE(shown(game.dump())) << "gone the moment the screen is touched";
    game.send(std::string("up ") + kNowhere);
    game.send("frames 1");

    // Doing what it shows moves the rules on.
    const Json still = game.dump();
    game.send("drag " + at(first.fromScreen) + " " + at(first.toScreen) + " 1.0");
    game.send("wait 2.5");
    const Json after = game.dump();
    EXPECT_TRUE(c.progressed(still, after)) << "following the ghost did not move the rules on";
    EXPECT_EQ(game.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Nudge, EveryDragPhase, ::testing::ValuesIn(kPhases),
                         [](const auto& info) { return std::string(info.param.phase); });

// After a stage ends the hand waits for both the hold-off's end and the stage change, then
// 6 s; every frame in between it stays hidden, and it then shows the next stage's thumb.
TEST(Nudge, AfterAStageItWaitsOutTheHoldOffAndShowsTheNextStage) {
    GameProcess game(gamerun::Launch{});
    playScript(game, "treatment/to_stage0.script");
    game.send("wait 3");
    const double lifted = touchNowhere(game);
    const Glide g = expectGlideAfter(game, lifted);
    game.send("drag " + at(g.fromScreen) + " " + at(g.toScreen) + " 1.0");
    double free = -1;
    for (int frame = 0; frame < 600 && free < 0; ++frame) {
        const Json now = game.dump();
        EXPECT_FALSE(shown(now)) << "shown at " << num(now, "time");
        if (fieldOf(now, "input").boolean() && member(now, "_stage") == 1) free = num(now, "time");
        game.send("frames 1");
    }
    ASSERT_GT(free, 0) << "stage 0 never ended";
    const Json ready = game.dump();
    const Glide next = expectGlideAfter(game, free);
    expectNear(next.from, layerPlace(nodeIn(ready, "panelThumbs[2]")), "stage 1's thumb");
    EXPECT_EQ(game.finish(), 0);
}

// Copying the ghost hand alone washes the finger; then it shows the napkin onto the wet drops,
// and copying it wipes them.
TEST(Nudge, CopyingItWashesTheFingerThenItShowsTheNapkin) {
    GameProcess game(gamerun::Launch{});
    playScript(game, "treatment/to_washing.script");
    game.send("wait 3");
    double since = touchNowhere(game);
    int glides = 0;
    for (; glides < 40 && fieldOf(nodeIn(game.dump(), "dust"), "visible").boolean(); ++glides) {
        const Glide g = expectGlideAfter(game, since);
        if (::testing::Test::HasFailure()) break;
        game.send("drag " + at(g.fromScreen) + " " + at(g.toScreen) + " 1.0");
        game.send("frames 1");
        game.dump();
        since = lastTimeOf(game, "log: Vec2(");
    }
    ASSERT_FALSE(fieldOf(nodeIn(game.dump(), "dust"), "visible").boolean())
        << "still dirty after " << glides << " glides";
    // The napkin comes home 1.2 s after the washing, within the quiet time since the last
    // touch: the ghost takes it 6 s after that touch.
    const Glide napkin = expectGlideAfter(game, since);
    const Json dry = game.dump();
    EXPECT_EQ(num(nodeIn(dry, "napkin"), "actions"), 0);
    expectNear(napkin.from, layerPlace(nodeIn(dry, "napkin")), "it presses the napkin");
    game.send("drag " + at(napkin.fromScreen) + " " + at(napkin.toScreen) + " 1.0");
    game.send("frames 1");
    EXPECT_GT(member(game.dump(), "_wipeCount"), 0);
    EXPECT_EQ(game.finish(), 0);
}

// Every finger's own places: at stage 0 and at stage 10 (the cream tube, held far from its
// nozzle), copying the ghost puts the tool's working point on the target and ends the stage.
struct FingerStage {
    int finger;
    int stage;
};

void PrintTo(const FingerStage& c, std::ostream* os) {
    *os << "finger " << c.finger << ", stage " << c.stage;
}

class EveryFinger : public ::testing::TestWithParam<FingerStage> {};

TEST_P(EveryFinger, CopyingTheGhostEndsTheStage) {
    const FingerStage c = GetParam();
    treatmentbot::TreatmentBot bot(c.finger);
    const std::string moment = "stage" + std::to_string(c.stage);
    ASSERT_EQ(bot.playUntil(moment).stoppedAt, moment);
    GameProcess& game = bot.game();
    const double lifted = touchNowhere(game);
    const Json ready = game.dump();
    const Glide g = expectGlideAfter(game, lifted);
    expectNear(g.from,
               layerPlace(nodeIn(ready, "panelThumbs[" + std::to_string(c.stage + 1) + "]")),
               "from the pulsing thumb");
    game.send("drag " + at(g.fromScreen) + " " + at(g.toScreen) + " 1.0");
    game.send("wait 3");
    EXPECT_EQ(member(game.dump(), "_stage"), c.stage + 1);
}

INSTANTIATE_TEST_SUITE_P(Nudge, EveryFinger,
                         ::testing::Values(FingerStage{1, 0}, FingerStage{2, 0}, FingerStage{3, 0},
                                           FingerStage{4, 0}, FingerStage{1, 10},
                                           FingerStage{2, 10}, FingerStage{3, 10},
                                           FingerStage{4, 10}),
                         [](const auto& info) {
                             return "Finger" + std::to_string(info.param.finger) + "Stage" +
                                    std::to_string(info.param.stage);
                         });

// Where the next step is a tap (the x-ray picture) or an overlay is open (the bandage chooser),
// the hand never shows, however long the child waits.
TEST(Nudge, NeverForATapNorOverAnOverlay) {
    {
        GameProcess game(gamerun::Launch{});
        playScript(game, "treatment/to_xray.script");
        for (int i = 0; i < 40; ++i) {
            game.send("wait 0.5");
            EXPECT_FALSE(shown(game.dump())) << "x-ray phase, " << i * 0.5 << " s";
        }
        EXPECT_EQ(game.finish(), 0);
    }
    treatmentbot::TreatmentBot bot(1);
    bot.stopAt = "chooser";
    const treatmentbot::Measured measured = bot.playUntil("chooser");
    ASSERT_EQ(measured.stoppedAt, "chooser");
    GameProcess& game = bot.game();
    for (int i = 0; i < 40; ++i) {
        game.send("wait 0.5");
        const Json now = game.dump();
        ASSERT_NE(gamerun::findLayer(now, "Banded_Popup"), nullptr);
        EXPECT_FALSE(shown(now)) << "chooser open, " << i * 0.5 << " s";
    }
}

}  // namespace
