// The driver every game test runs the game through: a frozen game fails the test with a clear
// message and is killed instead of hanging the run, and the game's standard error is captured
// for the test rather than mixed into the test's own output.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "tests/game/GameRun.h"

namespace {

using gamerun::GameProcess;
using gamerun::Launch;

TEST(GameProcess, AGameThatGivesNoAnswerIsKilledAndFailsTheTest) {
    GameProcess game(Launch{.args = {"--fps", "1000"}, .answerSeconds = 3});
    ASSERT_FALSE(game.dump().isNull());
    const auto start = std::chrono::steady_clock::now();
    // A thousand of the longest waits at the highest frame rate, 6e8 frames: half a minute of
    // real time or more in any build.
    for (int i = 0; i < 1000; ++i) game.send("wait 600");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(game.dump().isNull()),
                            "no answer for 3 s and was killed; the last commands sent: "
                            "\"wait 600\", \"wait 600\", \"dump\"");
    EXPECT_TRUE(game.frozen());
    EXPECT_FALSE(game.alive());
    EXPECT_EQ(game.finish(), -SIGKILL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(GameProcess, StandardErrorIsCapturedAndTheDumpsLeftOutOfTheOutput) {
    GameProcess game(std::vector<std::string>{});
    game.send("frames 1");
    ASSERT_FALSE(game.dump().isNull());
    const std::vector<std::string> sent = {"frames 1", "dump"};
    EXPECT_EQ(game.sent(), sent);
    game.send("wait x");
    EXPECT_EQ(game.finish(), 2);
    EXPECT_NE(game.errors().find("script:3: wait: "), std::string::npos) << game.errors();
    ASSERT_FALSE(game.output().empty());
    EXPECT_NE(game.output().back().find("scene: SplashActivity direct"), std::string::npos);
    for (const std::string& line : game.output()) EXPECT_FALSE(line.starts_with('{')) << line;
}

}  // namespace
