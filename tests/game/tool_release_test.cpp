// A held tool let go before its stage is done, in every held stage of every finger, frame by
// frame from the frame the finger lifts: the tool flies back onto its thumb in 0.2 s and goes,
// the target marker goes at once, the thumb pulses at once and shows again when the tool is
// there, the hint turns away, and what the tool gives off stops: the shower's and the dryer's
// streams give no more drops (so fewer are drawn as they fade), the spray's mist goes at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::Json;

constexpr int kFlyFrames = 12;  // 0.2 s
// A third of a stream's drops or more live less than the 10 frames the tests watch.
constexpr double kFewerDrops = 6;

double prop(const Json& dump, const std::string& node, const char* key) {
    return fieldOf(gamerun::nodeIn(dump, node), key).number();
}

const Json* node(const Json& dump, const std::string& name) {
    return gamerun::findNode(fieldOf(dump, "root"), name);
}

bool toolActive(const Json& dump) {
    return fieldOf(gamerun::treatmentMembers(dump), "_toolActive").boolean();
}

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", x, y);
    return text;
}

bool hasStream(int stage) {
    return stage == 1 || stage == 2;
}

// The quads of the frame drawn now and of the one 10 frames on.
std::pair<double, double> quadsOverTenFrames(gamerun::GameProcess& game, const std::string& shot) {
    game.send("screenshot " + shot);
    const double before = fieldOf(fieldOf(game.dump(), "renderer"), "quads").number();
    game.send("frames 10");
    game.send("screenshot " + shot);
    return {before, fieldOf(fieldOf(game.dump(), "renderer"), "quads").number()};
}

class ToolReleaseTest : public ::testing::TestWithParam<int> {};

TEST_P(ToolReleaseTest, TheToolFliesBackAndWhatItGivesOffStops) {
    const gamerun::TempDir dir("release");
    treatmentbot::TreatmentBot bot(GetParam());
    std::vector<int> released;
    bot.onMoment = [&](const std::string& moment) {
        if (moment.size() < 6 || moment.substr(moment.size() - 5) != "-tool") return;
        const int s = std::stoi(moment.substr(5));
        SCOPED_TRACE("stage " + std::to_string(s));
        gamerun::GameProcess& game = bot.game();
        const std::string thumb = "panelThumbs[" + std::to_string(s + 1) + "]";
        const treatmentbot::ScreenBox t = treatmentbot::screenBox(game.dump(), thumb);
        // Held up above the panel, clear of the target, as long as a stream takes to fill.
        const std::string away = point(t.cx(), t.cy() - 200);
        game.send("move " + away);
        game.send("frames 60");
        const Json held = game.dump();
        ASSERT_TRUE(toolActive(held)) << "the tool did its work away from the target";
        EXPECT_EQ(prop(held, "hint", "rot"), 0);
        const double fromX = prop(held, "tool", "x"), fromY = prop(held, "tool", "y");
        const double toX = prop(held, thumb, "x"), toY = prop(held, thumb, "y");
        game.send("up " + away);
        game.send("frames 1");
        if (hasStream(s)) {
            const auto [before, after] = quadsOverTenFrames(game, dir.file("release.png"));
            EXPECT_LE(after, before - kFewerDrops) << "the stream stopped: its drops fade out";
        }
        std::vector<Json> seen;
        const int first = hasStream(s) ? 10 : 0;
        for (int k = first; k <= kFlyFrames; ++k) {
            if (k != first) game.send("frames 1");
            seen.push_back(game.dump());
            const Json& d = seen.back();
            SCOPED_TRACE("frame " + std::to_string(k) + " after the lift");
            EXPECT_FALSE(toolActive(d));
            EXPECT_EQ(prop(d, "hint", "rot"), 180) << "the hint turned away";
            EXPECT_GT(prop(d, thumb, "actions"), 0) << "the thumb pulses";
            EXPECT_EQ(prop(d, thumb, "opacity"), k < kFlyFrames ? 0 : 255);
            EXPECT_EQ(node(d, "target") != nullptr, k == 0) << "the target goes at once";
            const Json* tool = node(d, "tool");
            ASSERT_EQ(tool != nullptr, k < kFlyFrames) << "the tool goes at its thumb";
            if (!tool) continue;
            EXPECT_NEAR(fieldOf(*tool, "x").number(), fromX + (toX - fromX) * k / kFlyFrames, 0.01);
            EXPECT_NEAR(fieldOf(*tool, "y").number(), fromY + (toY - fromY) * k / kFlyFrames, 0.01);
            if (s == 8) {
                EXPECT_EQ(node(d, "sprayMist") != nullptr, k == 0) << "the mist goes at once";
            }
        }
        released.push_back(s);
        // Taken again, so that the bot works the stage.
        game.send("down " + point(t.cx(), t.cy()));
        game.send("frames 1");
    };
    const treatmentbot::Measured m = bot.playToPaintPopup();
    for (const auto& f : m.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(m.paintPopupOpened);
    EXPECT_EQ(released, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}));
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, ToolReleaseTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

}  // namespace
