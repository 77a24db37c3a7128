// The bandage chooser's edge cases, played through the real game: the treatment bot brings
// finger 1 to the chooser and stops once it listens (2.0 s after it opened); then a child taps
// beside the designs, taps a second design while the chooser is closing, or presses back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/TreatmentBot.h"

using gamerun::findLayer;
using gamerun::findNode;
using gamerun::GameProcess;
using gamerun::Json;
using treatmentbot::TreatmentBot;

namespace {

constexpr double kFrame = 1.0 / 60;

// Event lines from `from` on that contain `text`.
std::vector<std::string> linesSince(const GameProcess& game, size_t from, std::string_view text) {
    std::vector<std::string> found;
    for (size_t i = from; i < game.output().size(); ++i) {
        if (game.output()[i].find(text) != std::string::npos) found.push_back(game.output()[i]);
    }
    return found;
}

double timeOfLine(const std::string& line) {
    return line.starts_with('[') ? std::stod(line.substr(1)) : -1;
}

const Json& node(const Json& dump, std::string_view name) {
    return gamerun::nodeIn(dump, name);
}

// Everything a tap that reached the treatment scene (or chose a design) would change; every
// node and field read must be there, so two looks cannot agree by both missing it.
std::string lookOf(const Json& dump) {
    using gamerun::fieldOf;
    std::string look = fieldOf(fieldOf(dump, "layers")[0], "class").string();
    look += " chooser=" + std::to_string(findLayer(dump, "Banded_Popup") != nullptr);
    look +=
        " bandage=" + std::to_string(fieldOf(fieldOf(dump, "globals"), "SelectedBandage").number());
    look += " picture=" + fieldOf(node(dump, "bandage"), "texture").string();
    look += " input=" + std::to_string(fieldOf(dump, "input").boolean());
    const Json& scene = gamerun::treatmentMembers(dump);
    for (const char* key : {"_stage", "SelectedTool", "_toolActive", "phase"}) {
        const Json& value = fieldOf(scene, key);
        look += std::string(" ") + key + "=" + std::to_string(value.number() + value.boolean());
    }
    for (const char* name : {"levelButton", "panelHand", "panelThumbs[0]", "panelThumbs[9]",
                             "panelThumbs[11]", "panelThumbs[12]", "finger"}) {
        const Json& n = node(dump, name);
        look += std::string(" ") + name;
        for (const char* key : {"x", "y", "sx", "opacity"}) {
            look += (key[0] == 'x' ? "=" : ",") + std::to_string(fieldOf(n, key).number());
        }
    }
    return look;
}

// Finger 1 played to the bandage chooser, which has just begun to listen.
class AtTheChooser : public ::testing::Test {
  protected:
    void SetUp() override {
        const treatmentbot::Measured m = bot.playUntil("chooser");
        for (const auto& failure : m.failures) ADD_FAILURE() << failure;
        ASSERT_EQ(m.stoppedAt, "chooser");
        opened = game.dump();
        ASSERT_NE(findLayer(opened, "Banded_Popup"), nullptr);
        ASSERT_EQ(fieldOf(fieldOf(opened, "globals"), "SelectedBandage").number(), 0);
    }
    TreatmentBot bot{1};
    GameProcess& game = bot.game();
    Json opened;
};

// ---------------------------------------------------------------------------------------
// Taps beside the designs

struct Probe {
    const char* where;
    std::string point;  // a script point
};

TEST_F(AtTheChooser, TapsBesideTheDesignsChangeNothingAndReachNothingBeneath) {
    const gamerun::ScreenBox card = gamerun::screenBoxOf(node(opened, "bandagePopup"));
    const gamerun::ScreenBox thumb0 = gamerun::screenBoxOf(node(opened, "bandageThumbs[0]"));
    const gamerun::ScreenBox thumb1 = gamerun::screenBoxOf(node(opened, "bandageThumbs[1]"));
    const gamerun::ScreenBox thumb5 = gamerun::screenBoxOf(node(opened, "bandageThumbs[5]"));
    auto at = [](double x, double y) {
        return std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
    };
    const double gapX = (thumb0.x + thumb0.w + thumb1.x) / 2;
    const double rowsGapY = (thumb0.y + thumb0.h + thumb5.y) / 2;
    const double belowRowsY = thumb5.y + thumb5.h + 40;
    ASSERT_LT(belowRowsY, card.y + card.h);
    const std::vector<Probe> probes = {
        {"between two designs", at(gapX, thumb0.cy())},
        {"between the two rows", at(thumb0.cx(), rowsGapY)},
        {"the card's empty lower part", at(card.cx(), belowRowsY)},
        {"the card's corner, over the hand", at(card.x + 20, belowRowsY)},
        // Off the card too: the treatment scene would leave or turn its page at these.
        {"the level button above the card", "@levelButton"},
        {"the page button below the card", "@panelThumbs[0]"},
    };

    const std::string before = lookOf(opened);
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        const size_t from = game.output().size();
        game.send("tap " + probe.point);
        game.send("wait 0.6");  // a fade or a page turn would be well under way
        const Json after = game.dump();
        EXPECT_EQ(lookOf(after), before);
        // The chooser's release logs the point once; a second log would be the treatment
        // scene's release handler, reached by the same touch.
        EXPECT_EQ(linesSince(game, from, "log: Vec2(").size(), 1u);
        EXPECT_TRUE(linesSince(game, from, "sound:").empty());
        EXPECT_TRUE(linesSince(game, from, "scene:").empty());
    }
}

// The dark backdrop reaches every edge of the window and lies under the card.
TEST_F(AtTheChooser, TheBackdropDimsTheWholeWindowUnderTheCard) {
    const Json& backdrop = node(opened, "bandageBackdrop");
    ASSERT_TRUE(gamerun::fieldOf(backdrop, "visible").boolean());
    const gamerun::ScreenBox s = gamerun::screenBoxOf(backdrop);
    const Json& window = gamerun::fieldOf(opened, "window");
    EXPECT_LE(s.x, 0);
    EXPECT_LE(s.y, 0);
    EXPECT_GE(s.x + s.w, window[0].number());
    EXPECT_GE(s.y + s.h, window[1].number());

    const Json& children = fieldOf(*findNode(fieldOf(opened, "root"), "Banded_Popup"), "children");
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(fieldOf(children[0], "name").string(), "bandageBackdrop");
    EXPECT_EQ(fieldOf(children[1], "name").string(), "bandagePopup");
}

// ---------------------------------------------------------------------------------------
// A second design while the chooser closes

struct SecondTap {
    int first;
    int second;
    int framesBetween;  // frames between the end of the first tap and the second
};

class ChooserSecondTap : public AtTheChooser, public ::testing::WithParamInterface<SecondTap> {};

TEST_P(ChooserSecondTap, TheLastDesignTappedIsTheChoice) {
    const SecondTap c = GetParam();
    const size_t from = game.output().size();
    game.send("tap @bandageThumbs[" + std::to_string(c.first) + "]");
    game.send("frames " + std::to_string(c.framesBetween));
    game.send("tap @bandageThumbs[" + std::to_string(c.second) + "]");
    game.send("wait 0.5");
    const Json closed = game.dump();

    const auto taps = linesSince(game, from, "sound: tap button.mp3");
    ASSERT_EQ(taps.size(), 2u) << "both taps chose a design";
    EXPECT_LT(timeOfLine(taps[1]) - timeOfLine(taps[0]), 0.2 - kFrame / 2);
    EXPECT_EQ(findLayer(closed, "Banded_Popup"), nullptr);
    EXPECT_EQ(fieldOf(fieldOf(closed, "globals"), "SelectedBandage").number(), c.second);
    EXPECT_EQ(fieldOf(node(closed, "bandage"), "texture").string(),
              "Use_Bandage_" + std::to_string(c.second) + ".png");
    EXPECT_TRUE(fieldOf(node(closed, "bandage"), "visible").boolean());
    EXPECT_EQ(fieldOf(node(closed, "panelHand"), "sx").number(), 1);
}

INSTANTIATE_TEST_SUITE_P(WithinTheCloseDelay, ChooserSecondTap,
                         ::testing::Values(SecondTap{2, 7, 2},  // soon after
                                           SecondTap{5, 0, 8},  // late, back to the first picture
                                           SecondTap{9, 4, 5}),
                         [](const auto& info) {
                             const SecondTap& c = info.param;
                             return "Design" + std::to_string(c.first) + "Then" +
                                    std::to_string(c.second) + "After" +
                                    std::to_string(c.framesBetween) + "Frames";
                         });

// The close is timed from the first design tapped; a second tap does not put it off.
class ChooserClose : public AtTheChooser,
                     public ::testing::WithParamInterface<std::optional<int>> {};

TEST_P(ChooserClose, ClosesTwoTenthsOfASecondAfterTheFirstTap) {
    const size_t from = game.output().size();
    game.send("tap @bandageThumbs[3]");
    if (const std::optional<int> second = GetParam()) {
        game.send("frames 6");
        game.send("tap @bandageThumbs[" + std::to_string(*second) + "]");
    }
    double lastOpen = -1, firstClosed = -1;
    for (int frame = 0; frame < 30 && firstClosed < 0; ++frame) {
        const Json now = game.dump();
        (findLayer(now, "Banded_Popup") ? lastOpen : firstClosed) = fieldOf(now, "time").number();
        game.send("frames 1");
    }
    const auto taps = linesSince(game, from, "sound: tap button.mp3");
    ASSERT_EQ(taps.size(), GetParam() ? 2u : 1u);
    const double firstTap = timeOfLine(taps[0]);
    EXPECT_NEAR(firstClosed, firstTap + 0.2, 1e-3);
    EXPECT_NEAR(lastOpen, firstTap + 0.2 - kFrame, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(OneOrTwoTaps, ChooserClose,
                         ::testing::Values(std::nullopt, std::optional<int>(8)),
                         [](const auto& info) {
                             return info.param ? std::string("SecondTap") : std::string("OneTap");
                         });

// ---------------------------------------------------------------------------------------
// The back key

TEST_F(AtTheChooser, BackKeyRunsTheChoosersHandlerThenLeavesForTheLevelScreen) {
    const size_t from = game.output().size();
    game.send("key back");
    game.send("frames 1");
    const double pressed = fieldOf(game.dump(), "time").number();

    const auto logs = linesSince(game, from, "log: You pressed back button");
    ASSERT_EQ(logs.size(), 2u) << "the chooser's handler and the treatment scene's";
    const auto fades = linesSince(game, from, "scene: LevelScreen fade 0.5");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_NEAR(timeOfLine(fades[0]), pressed, 1e-3);
    EXPECT_EQ(linesSince(game, from, "sound-stop-all").size(), 1u);
    // In order: the chooser's log, the treatment scene's log, its sounds stopped, the fade.
    std::vector<std::string> order;
    for (size_t i = from; i < game.output().size(); ++i) {
        const std::string& line = game.output()[i];
        if (line.find("log: You pressed back button") != std::string::npos ||
            line.find("sound-stop-all") != std::string::npos ||
            line.find("scene: ") != std::string::npos) {
            order.push_back(line.substr(line.find("] ") + 2));
        }
    }
    const std::vector<std::string> expected = {"log: You pressed back button",
                                               "log: You pressed back button", "sound-stop-all",
                                               "scene: LevelScreen fade 0.5"};
    EXPECT_EQ(order, expected);

    game.send("wait 0.25");
    const Json fading = game.dump();
    EXPECT_FALSE(fieldOf(fading, "transition").isNull());
    EXPECT_FALSE(fieldOf(fading, "input").boolean());

    game.send("wait 0.3");
    const Json level = game.dump();
    EXPECT_TRUE(fieldOf(level, "transition").isNull());
    EXPECT_EQ(fieldOf(fieldOf(level, "layers")[0], "class").string(), "LevelScreen");
    EXPECT_EQ(findLayer(level, "Banded_Popup"), nullptr);
    EXPECT_EQ(findLayer(level, "PlayArea"), nullptr);
    EXPECT_EQ(fieldOf(fieldOf(level, "globals"), "SelectedBandage").number(), 0)
        << "back chose no design";
    EXPECT_EQ(game.finish(), 0);
}

}  // namespace
