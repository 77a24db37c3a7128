// A wild child plays the whole game for a few virtual minutes per seed: random taps, drags,
// second fingers, cancels, back keys and trips to the background, mixed with touches aimed at
// what is on the screen. Whatever it does, the game must not crash, freeze, hold input off for
// long, miss a picture, or leave the child with no way on; and the same touches must always
// give the same game.
#include "tests/game/Monkey.h"

#include <gtest/gtest.h>

#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace {

struct Child {
    const char* name;
    uint32_t seed;
    int width, height;
    double minutes;
};

std::ostream& operator<<(std::ostream& out, const Child& c) {
    return out << c.name;
}

const Child kChildren[] = {
    {"Seed1Portrait", 1, 768, 1024, 3},
    {"Seed7Landscape", 7, 1024, 768, 3},
    {"Seed42TallPortrait", 42, 576, 1024, 3},
    {"Seed2024Portrait", 2024, 768, 1024, 3},
};

class MonkeyTest : public testing::TestWithParam<Child> {};

TEST_P(MonkeyTest, PlaysForMinutesWithoutAFault) {
    const Child& child = GetParam();
    monkey::Options options;
    options.seed = child.seed;
    options.width = child.width;
    options.height = child.height;
    options.virtualSeconds = child.minutes * 60;
    const monkey::Report report = monkey::play(options);

    std::cout << "[ monkey   ] " << child.name << ": " << report.summary();
    RecordProperty("deepest", report.deepest);
    RecordProperty("highest_stage", report.maxStage);
    for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
    EXPECT_GE(report.played, options.virtualSeconds - 1);
    EXPECT_LE(report.longestInputOff, options.inputOffLimit);
    // Played deep enough to mean something: at least into the treatment's stages.
    EXPECT_GE(report.deepestRank, 10) << "deepest: " << report.deepest;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, testing::ValuesIn(kChildren),
                         [](const auto& info) { return std::string(info.param.name); });

std::string joined(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::string(),
                           [](std::string all, const std::string& l) { return all + l + "\n"; });
}

// The closed loop's touches, replayed twice as one script, give the same bytes each time and
// the same as in the loop: the game depends on nothing but its seed and its input.
TEST(MonkeyReplay, SameSeedAndScriptGiveTheSameOutput) {
    monkey::Options options;
    options.seed = 5;
    options.virtualSeconds = 45;
    const monkey::Report report = monkey::play(options);
    ASSERT_FALSE(report.runs.empty());
    const monkey::Run& loop = report.runs.front();
    const std::string script = joined(loop.script);

    const gamerun::RunResult first = gamerun::runGame(script, loop.args);
    const gamerun::RunResult second = gamerun::runGame(script, loop.args);
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(second.exitCode, 0);
    ASSERT_GT(first.dumps.size(), 20u);
    EXPECT_TRUE(joined(first.lines) == joined(second.lines)) << "two replays differ";
    EXPECT_TRUE(joined(first.lines) == joined(loop.output)) << "the replay differs from the loop";
}

}  // namespace
