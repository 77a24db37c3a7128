// Every held tool works where its contact test says and nowhere else, tried at the edges of the
// target's box rather than at its centre: the working point (or, for the tools that work by
// overlap, the tool's own box) just inside each edge works the stage, just outside it does
// nothing. Inside means 1 to 2 pixels over the edge, outside 1 to 2 pixels short of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::Json;
using treatmentbot::ScreenBox;

// The stages held and dragged; the graded ones fade a picture a step per passing event.
struct EdgeStage {
    int stage;
    const char* faded;  // null: one touch in place finishes the stage
    bool overlap;       // the tool's box must meet the target's, not its working point
};
const EdgeStage kStages[] = {
    {0, nullptr, false},  {1, "injuries[1]", true}, {2, "water", true},        {4, nullptr, false},
    {5, nullptr, false},  {6, "iceInjury", true},   {8, "sprayInjury", false}, {9, nullptr, false},
    {10, nullptr, false}, {11, nullptr, false},     {12, nullptr, false},
};

enum Edge { Left, Right, Top, Bottom };
const char* const kEdgeNames[] = {"left", "right", "top", "bottom"};

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", std::round(x), std::round(y));
    return text;
}

struct Probe {
    gamerun::GameProcess& game;
    const EdgeStage& spec;
    double touchX = 0, touchY = 0;
    Json last;

    const Json& moveTo(double x, double y) {
        touchX = std::round(x);
        touchY = std::round(y);
        game.send("move " + point(touchX, touchY));
        game.send("frames 1");
        last = game.dump();
        return last;
    }
    ScreenBox box(const char* name) const { return treatmentbot::screenBox(last, name); }
    bool toolActive() const {
        return fieldOf(gamerun::treatmentMembers(last), "_toolActive").boolean();
    }
    double faded() const { return fieldOf(gamerun::nodeIn(last, spec.faded), "opacity").number(); }

    // Moves the touch so that the tool's contact (its working point, or the side of its box that
    // faces the edge) stands `by` pixels over the target's `edge` (negative: short of it), level
    // with the target's centre along the edge.
    void contactAt(Edge edge, double by) {
        const auto [x, y] = edgePoint(edge, by);
        const auto [gx, gy] = contact(edge);
        moveTo(touchX + (x - gx), touchY + (y - gy));
    }

    // Where the contact is now, and how far over the edge (the touch is in whole pixels).
    double over(Edge edge) const {
        const ScreenBox target = box("target");
        const auto [gx, gy] = contact(edge);
        if (edge == Left) return gx - target.x;
        if (edge == Right) return target.x + target.w - gx;
        if (edge == Top) return gy - target.y;
        return target.y + target.h - gy;
    }

  private:
    std::pair<double, double> edgePoint(Edge edge, double by) const {
        const ScreenBox target = box("target");
        double x = target.cx(), y = target.cy();
        if (edge == Left) x = target.x + by;
        if (edge == Right) x = target.x + target.w - by;
        if (edge == Top) y = target.y + by;
        if (edge == Bottom) y = target.y + target.h - by;
        return {x, y};
    }
    std::pair<double, double> contact(Edge edge) const {
        const ScreenBox grip = box(spec.overlap ? "tool" : "toolTip");
        double gx = grip.cx(), gy = grip.cy();
        if (spec.overlap) {
            if (edge == Left) gx = grip.x + grip.w;
            if (edge == Right) gx = grip.x;
            if (edge == Top) gy = grip.y + grip.h;
            if (edge == Bottom) gy = grip.y;
        }
        return {gx, gy};
    }
};

struct Case {
    int finger;
    EdgeStage spec;
};

class ToolEdgeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToolEdgeTest, WorksJustInsideEachEdgeAndNotJustOutside) {
    const Case c = GetParam();
    const int s = c.spec.stage;
    treatmentbot::TreatmentBot bot(c.finger);
    const treatmentbot::Measured m = bot.playUntil("stage" + std::to_string(s) + "-tool");
    ASSERT_TRUE(m.failures.empty()) << m.failures.front();
    ASSERT_EQ(m.stoppedAt, "stage" + std::to_string(s) + "-tool");
    Probe probe{bot.game(), c.spec, 0, 0, Json()};
    // Where the finger is now: the tool follows it, so a move onto the same place starts from it.
    const ScreenBox thumb =
        treatmentbot::screenBox(bot.game().dump(), "panelThumbs[" + std::to_string(s + 1) + "]");
    probe.moveTo(thumb.cx(), thumb.cy());
    ASSERT_TRUE(probe.toolActive());
    const double before = c.spec.faded ? probe.faded() : 0;

    for (Edge e : {Left, Right, Top, Bottom}) {
        // Twice: a move computed from a tool far away lands where it aims only once the tool
        // is there, as the tool's box depends on where it is only through its position.
        probe.contactAt(e, -1.5);
        probe.contactAt(e, -1.5);
        EXPECT_NEAR(probe.over(e), -1.5, 0.75) << kEdgeNames[e] << ": the probe missed its place";
        EXPECT_TRUE(probe.toolActive()) << kEdgeNames[e] << ": just outside finished the stage";
        if (c.spec.faded) {
            EXPECT_EQ(probe.faded(), before) << kEdgeNames[e] << ": just outside";
        }
    }
    // A one-touch stage ends at the first touch inside: each finger tries another edge, so the
    // four fingers try all four; a graded stage takes a step at every edge.
    for (Edge e : {Left, Right, Top, Bottom}) {
        if (!c.spec.faded && e != Edge((c.finger - 1) % 4)) continue;
        probe.contactAt(e, -1.5);
        const double was = c.spec.faded ? probe.faded() : 0;
        EXPECT_NEAR(probe.over(e), -1.5, 0.75) << kEdgeNames[e] << ": the probe missed its place";
        probe.contactAt(e, 1.5);
        if (c.spec.faded) {
            // (A finished one-touch stage lays its tool elsewhere at once: only a graded one can
            // be measured after the move; the move is the one measured before, 3 pixels on.)
            EXPECT_NEAR(probe.over(e), 1.5, 0.75)
                << kEdgeNames[e] << ": the probe missed its place";
            EXPECT_LT(probe.faded(), was) << kEdgeNames[e] << ": just inside did no work";
        } else {
            EXPECT_FALSE(probe.toolActive()) << kEdgeNames[e] << ": just inside did not finish";
        }
    }
    bot.game().send("up " + point(probe.touchX, probe.touchY));
    EXPECT_EQ(bot.game().finish(), 0);
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    for (int finger = 1; finger <= 4; ++finger) {
        for (const EdgeStage& spec : kStages) out.push_back({finger, spec});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryFingerEveryHeldTool, ToolEdgeTest, ::testing::ValuesIn(allCases()),
                         [](const auto& info) {
                             return "Finger" + std::to_string(info.param.finger) + "Stage" +
                                    std::to_string(info.param.spec.stage);
                         });

}  // namespace
