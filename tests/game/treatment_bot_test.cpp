// Plays every finger's treatment from the level screen to the painting popup through the
// automation interface, and checks the counts that the treatment's rules give, how long each
// stage's end really holds input off, when the stage moves on, and where the tools are laid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/game/PictureCompare.h"
#include "tests/game/TreatmentBot.h"

namespace {

using treatmentbot::Measured;
using treatmentbot::TreatmentBot;

constexpr double kFrame = 1.0 / 60;

// The design's values: after a stage's finishing move, input stays off for the hold-off and
// `_stage` moves on at the end of the thumb's delay (with no delay, in the next frame, as an
// action run in one frame takes its first step in the next). The same for every finger. The
// x-ray, tapped rather than brought onto a target, holds nothing off and moves on 0.7 s after
// the tap, once its picture has waited 0.5 s and flown to its thumb.
struct StageTiming {
    int stage;
    double holdOff;
    double advance;
};
const StageTiming kStageTimings[] = {
    {0, 1.0, 0.9},  {1, 0.5, 0.2},     {2, 0.5, 0.2},     {3, 0.5, 0.2}, {4, 1.5, 1.4},
    {5, 0.7, 0.7},  {6, 0.5, 0.2},     {7, 0, 0.7},       {8, 0.5, 0.2}, {9, 0, kFrame},
    {10, 0.8, 0.8}, {11, 0.8, kFrame}, {12, 0.8, kFrame},
};

// Where a finished stage lays its tool, in the layer, for fingers 1 to 4 (the design's y less
// the tall-screen offset of 130 where it says so); `after` seconds from the finishing move.
struct ToolPlace {
    int stage;
    double after;
    double at[4][2];
};
const ToolPlace kToolPlaces[] = {
    {0, 0, {{386, 792}, {141, 582}, {186, 481}, {296, 494}}},
    {4, 0, {{434, 874}, {128, 695}, {123, 663}, {250, 656}}},
    {5, 0, {{620, 634}, {301, 450}, {340, 367}, {469, 393}}},
    {10, 0, {{451, 755}, {168, 588}, {189, 576}, {302, 546}}},
    {10, 0.4, {{404, 851}, {118, 658}, {124, 548}, {278, 593}}},
};

// The target from the finishing frame on: shown (S) or hidden (h) for `frames` frames, then
// gone. Removed at once, it is gone from the next frame; kept until the thumb's callback, it
// stays the thumb's delay (1.4 s, 0.7 s, 0.8 s) and a frame; the invisible markers of stages 1
// to 3 were never shown.
struct TargetLife {
    int stage;
    char first;
    size_t frames;
};
const TargetLife kTargetLives[] = {
    {0, 'S', 1}, {1, 'h', 1}, {2, 'h', 1}, {3, 'h', 1},   {4, 'S', 85}, {5, 'S', 43},
    {6, 'S', 1}, {8, 'S', 1}, {9, 'S', 1}, {10, 'h', 49}, {11, 'h', 2}, {12, 'h', 2},
};

// How the tool leaves after the finishing move, frame by frame from the finishing one: runs of
// frames with one picture, standing still or moving, until it is gone. The clipper closes its
// jaws after 0.5 s (30 frames) and waits 0.2 s; the brush sweeps through its five pictures, one
// every 0.2 s, after 0.2 s; the cotton rocks for 0.3 s and shows the blood it took; the tube waits
// 0.2 s, smears for 0.2 s and waits 0.2 s; then each flies to its thumb in 0.2 s (12 frames, the
// last one at the thumb, where it goes). The bandage and the two patches go at once.
struct ToolRun {
    const char* picture;
    size_t frames;
    bool moving;
};
struct ToolExit {
    int stage;
    std::vector<ToolRun> runs;
};
const ToolExit kToolExits[] = {
    {0,
     {{"UsedTool_1_1.png", 30, false},
      {"UsedTool_1_2.png", 13, false},
      {"UsedTool_1_2.png", 11, true}}},
    {1, {{"shower.png", 1, false}, {"shower.png", 11, true}}},
    {2, {{"user_Dyer_1.png", 1, false}, {"user_Dyer_1.png", 11, true}}},
    {3, {{"jurms-remove-tool.png", 1, false}, {"jurms-remove-tool.png", 11, true}}},
    {4,
     {{"dustRemover_1.png", 12, false},
      {"dustRemover_2.png", 12, false},
      {"dustRemover_3.png", 24, false},
      {"dustRemover_2.png", 12, false},
      {"dustRemover_1.png", 13, false},
      {"dustRemover_1.png", 11, true}}},
    {5,
     {{"cottan.png", 18, false}, {"cottan blood.png", 13, false}, {"cottan blood.png", 11, true}}},
    {6, {{"used_ice.png", 1, false}, {"used_ice.png", 11, true}}},
    {7, {{"xray.png", 31, false}, {"xray.png", 11, true}}},
    {8, {{"drug_spray1.png", 1, false}, {"drug_spray1.png", 11, true}}},
    {9, {{"Use_Bandage_0.png", 1, false}}},
    {10,
     {{"tube.png", 13, false},
      {"tube.png", 12, true},
      {"tube.png", 12, false},
      {"tube.png", 11, true}}},
    {11, {{"sprey_pato.png", 1, false}}},
    {12, {{"Color_pato.png", 1, false}}},
};

// The runs of frames that `end` saw, in the terms of ToolRun.
std::vector<ToolRun> toolRuns(const treatmentbot::StageEnd& end) {
    std::vector<ToolRun> runs;
    for (size_t i = 0; i < end.toolAt.size(); ++i) {
        const bool moving = i > 0 && end.toolAt[i] != end.toolAt[i - 1];
        const char* picture = end.toolPicture[i].c_str();
        if (!runs.empty() && runs.back().moving == moving &&
            end.toolPicture[i] == runs.back().picture) {
            ++runs.back().frames;
        } else {
            runs.push_back({picture, 1, moving});
        }
    }
    return runs;
}

std::string describe(const std::vector<ToolRun>& runs) {
    std::string out;
    for (const ToolRun& r : runs) {
        out += std::string(r.picture) + " x" + std::to_string(r.frames) +
               (r.moving ? " moving; " : " still; ");
    }
    return out;
}

class TreatmentBotTest : public ::testing::TestWithParam<int> {};

TEST_P(TreatmentBotTest, PlaysToThePaintingPopup) {
    const int finger = GetParam();
    TreatmentBot bot(finger);
    bot.measureStageEnds = true;
    if (const char* dir = std::getenv("BOOBOO_BOT_SHOTS")) bot.shotDir = dir;
    // By stage 4 each germ has been squashed (its squashed picture) and has gone.
    int germsSeen = 0;
    bot.onMoment = [&](const std::string& moment) {
        if (moment != "stage4") return;
        const gamerun::Json dump = bot.game().dump();
        for (const char* germ : {"germ1", "germ2", "germ3"}) {
            const gamerun::Json& g = gamerun::nodeIn(dump, germ);
            const std::string n(1, germ[4]);
            EXPECT_EQ(gamerun::fieldOf(g, "texture").string(), "Germ_" + n + n + ".png") << germ;
            EXPECT_FALSE(gamerun::fieldOf(g, "visible").boolean()) << germ;
            EXPECT_EQ(gamerun::fieldOf(g, "tag").number(), 10) << germ;
            ++germsSeen;
        }
    };
    const Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(germsSeen, 3);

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

    for (const StageTiming& t : kStageTimings) {
        ASSERT_TRUE(m.stageEnds.count(t.stage)) << "stage " << t.stage;
        const treatmentbot::StageEnd& end = m.stageEnds.at(t.stage);
        EXPECT_NEAR(end.inputBackAfter, t.holdOff, 1e-3) << "input held off, stage " << t.stage;
        EXPECT_NEAR(end.stageAfter, t.advance, 1e-3) << "stage " << t.stage << " moved on";
    }
    for (const ToolPlace& p : kToolPlaces) {
        const auto& path = m.stageEnds.at(p.stage).toolAt;
        const size_t frame = static_cast<size_t>(p.after / kFrame + 0.5);
        ASSERT_GT(path.size(), frame) << "stage " << p.stage;
        EXPECT_NEAR(path[frame][0], p.at[finger - 1][0], 0.5)
            << "stage " << p.stage << " +" << p.after;
        EXPECT_NEAR(path[frame][1], p.at[finger - 1][1], 0.5)
            << "stage " << p.stage << " +" << p.after;
    }
    // The target marker over the stage's end, frame by frame from the finishing one (S shown,
    // h hidden, - gone): removed at once (from the next frame), kept shown until the thumb's
    // callback, or hidden at once and removed in the callback.
    for (const TargetLife& life : kTargetLives) {
        ASSERT_TRUE(m.stageEnds.count(life.stage)) << "stage " << life.stage;
        std::string seen;
        for (int t : m.stageEnds.at(life.stage).target) seen += t == 1 ? 'S' : t == 0 ? 'h' : '-';
        const std::string want = std::string(life.frames, life.first);
        EXPECT_EQ(seen.substr(0, want.size()), want) << "stage " << life.stage << ": " << seen;
        EXPECT_EQ(seen.find_first_not_of('-', want.size()), std::string::npos)
            << "stage " << life.stage << " is gone after " << life.frames << " frames: " << seen;
    }
    for (const ToolExit& exit : kToolExits) {
        const treatmentbot::StageEnd& end = m.stageEnds.at(exit.stage);
        const std::vector<ToolRun> seen = toolRuns(end);
        EXPECT_EQ(describe(seen), describe(exit.runs))
            << "the tool's way out, stage " << exit.stage;
        // The fly-back ends at the thumb: one more step of the last two frames' lands on it.
        if (!exit.runs.back().moving || end.toolAt.size() < 2 || end.thumbAt.size() < 2) continue;
        const auto& a = end.toolAt[end.toolAt.size() - 2];
        const auto& b = end.toolAt.back();
        EXPECT_NEAR(2 * b[0] - a[0], end.thumbAt[0], 0.5) << "stage " << exit.stage;
        EXPECT_NEAR(2 * b[1] - a[1], end.thumbAt[1], 0.5) << "stage " << exit.stage;
    }
    // The burst of stars at the target's place: with the finishing move, or when the thumb comes
    // back (the stage moves on in that frame); none for the clipper and the paint patch.
    for (const auto& [stage, end] : m.stageEnds) {
        const bool later = stage == 4 || stage == 5 || stage == 7 || stage == 10 || stage == 11;
        const bool none = stage == 0 || stage == 12;
        std::vector<size_t> want;
        if (!none) want.push_back(later ? static_cast<size_t>(end.stageAfter / kFrame + 0.5) : 0);
        EXPECT_EQ(end.burstFrames, want) << "the burst of stage " << stage;
        ASSERT_EQ(end.burstsAt.size(), want.size()) << "stage " << stage;
        if (none) continue;
        if (stage == 7) {
            // The x-ray picture lies at (582, 368), less the tall-screen offset for finger 2.
            ASSERT_FALSE(end.toolAt.empty());
            EXPECT_EQ(end.toolAt.front(), (std::vector<double>{582, finger == 2 ? 238.0 : 368.0}));
            // The x-ray stage has no target: its burst is where the picture was placed.
            EXPECT_EQ(end.burstsAt[0], (std::vector<double>{582, finger == 1 ? 368.0 : 238.0}));
            continue;
        }
        ASSERT_EQ(end.targetAt.size(), 2u) << "stage " << stage;
        EXPECT_NEAR(end.burstsAt[0][0], end.targetAt[0], 1e-3) << "the burst of stage " << stage;
        EXPECT_NEAR(end.burstsAt[0][1], end.targetAt[1], 1e-3) << "the burst of stage " << stage;
    }
    // The cotton rocks to 355 (-5, the short way) in 0.1 s, to 5 in 0.1 s and back to 0 in 0.1 s,
    // when it takes the blood; the clipper takes the nail corner as its jaws close.
    const treatmentbot::StageEnd& wipe = m.stageEnds.at(5);
    ASSERT_GT(wipe.toolRot.size(), 19u);
    EXPECT_NEAR(wipe.toolRot[6], -5, 1e-3);
    EXPECT_NEAR(wipe.toolRot[12], 5, 1e-3);
    EXPECT_NEAR(wipe.toolRot[17], 5.0 / 6, 1e-3);
    EXPECT_NEAR(wipe.toolRot[18], 0, 1e-3);
    EXPECT_NEAR(wipe.toolRot.back(), 0, 1e-3);
    EXPECT_TRUE(wipe.bloodShown[17]);
    EXPECT_FALSE(wipe.bloodShown[18]);
    const treatmentbot::StageEnd& clip = m.stageEnds.at(0);
    ASSERT_GT(clip.nailTipShown.size(), 30u);
    EXPECT_TRUE(clip.nailTipShown[29]);
    EXPECT_FALSE(clip.nailTipShown[30]);
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, TreatmentBotTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

// The medicine coat shows the spraying's own progress: half way and even nine tenths of the way
// it is still visibly short of its yellow, which it takes with the move that ends the stage. Its
// blue channel is read near the coat's top, clear of the can, its mist and the target ring.
TEST(SprayCoat, IsFullyYellowOnlyWithTheMoveThatEndsTheStage) {
    const gamerun::TempDir dir("spray-coat");
    TreatmentBot bot(1);
    std::map<int, int> blueAt;  // moves made -> blue of the coat's pixel; 0 moves: the last one
    bot.onGradedMove = [&](int stage, int moves, bool finished) {
        if (stage != 8 || (moves != 60 && moves != 108 && !finished)) return;
        const std::string file = dir.file("coat" + std::to_string(moves) + ".png");
        bot.game().send("screenshot " + file);
        const testsupport::ScreenBox coat = treatmentbot::screenBox(bot.game().dump(), "drugSpray");
        const auto shot = picturecompare::loadPng(file);
        ASSERT_TRUE(shot.has_value()) << file;
        const int x = static_cast<int>(coat.cx()), y = static_cast<int>(coat.y + coat.h * 0.15);
        blueAt[finished ? 0 : moves] =
            shot->rgba[(static_cast<size_t>(y) * shot->width + x) * 4 + 2];
    };
    bot.playUntil("stage9");
    ASSERT_EQ(blueAt.size(), 3u);
    EXPECT_LT(blueAt[0], 100) << "done: the coat is yellow";
    EXPECT_GT(blueAt[60], blueAt[0] + 60) << "half way: pale, far from its yellow";
    EXPECT_GT(blueAt[108], blueAt[0] + 20) << "nine tenths: still short of its yellow";
    EXPECT_EQ(bot.game().finish(), 0);
}

}  // namespace
