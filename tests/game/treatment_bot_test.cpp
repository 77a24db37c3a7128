// Plays every finger's treatment from the level screen to the painting popup through the
// automation interface, and checks the counts that the treatment's rules give.
#include <gtest/gtest.h>

#include "tests/game/TreatmentBot.h"

namespace {

using treatmentbot::Measured;
using treatmentbot::TreatmentBot;

class TreatmentBotTest : public ::testing::TestWithParam<int> {};

TEST_P(TreatmentBotTest, PlaysToThePaintingPopup) {
    TreatmentBot bot(GetParam());
    if (const char* dir = std::getenv("BOOBOO_BOT_SHOTS")) bot.shotDir = dir;
    const Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;

    EXPECT_TRUE(m.dustRuleHeld) << "the dust loses 8 for each newly wet drop";
    EXPECT_EQ(
        m.wettedWhenWashingEnded + m.newlyWettedByLastMove >= 31 && m.wettedWhenWashingEnded <= 30,
        true)
        << "wet before the last move: " << m.wettedWhenWashingEnded;
    EXPECT_EQ(m.wipeWhenNextShown, 5);
    EXPECT_EQ(m.nextShownBeforeFifth, 0);
    EXPECT_EQ(m.wipesWhenDryingEnded, 35);

    EXPECT_EQ(m.passingEvents.at(1), 48);
    EXPECT_EQ(m.passingEvents.at(2), 48);
    EXPECT_EQ(m.passingEvents.at(6), 48);
    EXPECT_EQ(m.passingEvents.at(8), 120);
    // The faded picture one event before the end: 20 after 47 steps of 5, 17 after 119 of 2.
    EXPECT_EQ(m.fading.at(1).at(46), 20);
    EXPECT_EQ(m.fading.at(8).at(118), 17);

    const std::vector<int> stages = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    EXPECT_EQ(m.stages, stages);
    const std::vector<int> markers = {-1, 10, 20, 30, 40, 50};
    EXPECT_EQ(m.markers, markers);
    EXPECT_TRUE(m.paintPopupOpened);
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, TreatmentBotTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

}  // namespace
