// A wild child plays the whole game for a few virtual minutes per seed: random taps, drags,
// second fingers, cancels, back keys and trips to the background, mixed with touches aimed at
// what is on the screen. Whatever it does, the game must not crash, freeze, hold input off for
// long, miss a picture, or leave the child with no way on; and the same touches must always
// give the same game.
#include "tests/game/Monkey.h"

#include <gtest/gtest.h>

#include <fstream>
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
    {"Seed42TallPortrait", 42, 576, 1024, 3},
    {"Seed609SmallTablet", 609, 600, 800, 4},
    {"Seed1015BackKeyAndAgain", 1015, 540, 960, 4},
};

std::string joined(const std::vector<std::string>& lines) {
    return std::accumulate(lines.begin(), lines.end(), std::string(),
                           [](std::string all, const std::string& l) { return all + l + "\n"; });
}

// The touches of a faulty run, kept as scripts to cut down into a fixture.
void keepScripts(const monkey::Report& report, const std::string& name) {
    const std::string dir = gamerun::makeTempDir("monkey-" + name);
    for (size_t i = 0; i < report.runs.size(); ++i) {
        const std::string file = dir + "/run" + std::to_string(i + 1) + ".script";
        std::string args;
        for (const std::string& a : report.runs[i].args) args += " " + a;
        std::ofstream(file) << "# booboo --headless" << args << " --script -\n"
                            << joined(report.runs[i].script);
        std::cout << "[ monkey   ] kept " << file << "\n";
    }
}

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
    if (!report.faults.empty()) keepScripts(report, child.name);
    EXPECT_GE(report.played, options.virtualSeconds - 1);
    EXPECT_LE(report.longestInputOff, options.inputOffLimit);
    // Played deep enough to mean something: at least into the treatment's stages.
    EXPECT_GE(report.deepestRank, 10) << "deepest: " << report.deepest;
}

INSTANTIATE_TEST_SUITE_P(Seeds, MonkeyTest, testing::ValuesIn(kChildren),
                         [](const auto& info) { return std::string(info.param.name); });

// In a landscape window the treatment scene's shower head lies above the window and the child
// cannot begin the washing (landscape-treatment-out-of-reach.script). Enable with its mend.
const Child kLandscapeChildren[] = {
    {"Seed7Landscape", 7, 1024, 768, 3},
};
INSTANTIATE_TEST_SUITE_P(DISABLED_Landscape, MonkeyTest, testing::ValuesIn(kLandscapeChildren),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the faults the monkey found, each cut down to a small script

bool centreInWindow(const gamerun::Json& dump, const std::string& name) {
    const gamerun::Json* node = gamerun::findNode(gamerun::fieldOf(dump, "root"), name);
    if (!node) return false;
    const gamerun::ScreenBox box = gamerun::screenBoxOf(*node);
    const gamerun::Json& window = gamerun::fieldOf(dump, "window");
    return box.cx() >= 0 && box.cy() >= 0 && box.cx() < window[0].number() &&
           box.cy() < window[1].number();
}

// Enable when the treatment scene has landscape places for the shower head and the level
// button (the panel and the next button sit below and above a landscape window too).
TEST(MonkeyFaults, DISABLED_LandscapeTreatmentCanBeWashedAndLeftByTouch) {
    const gamerun::RunResult run = gamerun::runScriptFile(
        "robustness/landscape-treatment-out-of-reach.script", {"--window", "1024x768"});
    ASSERT_EQ(run.exitCode, 0);
    const gamerun::Json& dump = run.lastDump();
    ASSERT_NE(gamerun::findLayer(dump, "PlayArea"), nullptr);
    EXPECT_TRUE(centreInWindow(dump, "shower"));
    EXPECT_TRUE(centreInWindow(dump, "levelButton"));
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
