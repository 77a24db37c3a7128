// Every phase of a visit, drawn for real, stays within what a phone's GPU does easily: at most
// 8 draw calls a frame and at most 2.5 times the screen's pixels shaded, as the dump reports
// them. With BOOBOO_RENDER_FIGURES set, the figures of each phase and the games' peak memory
// are printed (bench/render_figures.sh); BOOBOO_RENDER_ASSETS then plays another asset folder
// and only prints.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/PhaseTour.h"

namespace {

constexpr int kMaxDrawCalls = 8;
constexpr double kMaxScreensShaded = 2.5;

class RenderBudget : public ::testing::Test {
  protected:
    // Draws the phase (headless runs draw for screenshots only) and checks what it cost.
    void check(gamerun::GameProcess& game, const std::string& phase) {
        game.send("screenshot " + dir_.file("frame.png"));
        const gamerun::Json dump = game.dump();
        const gamerun::Json& figures = gamerun::fieldOf(dump, "renderer");
        const double screen = gamerun::fieldOf(dump, "window")[0].number() *
                              gamerun::fieldOf(dump, "window")[1].number();
        const double draws = gamerun::fieldOf(figures, "drawCalls").number();
        const double screens = gamerun::fieldOf(figures, "pixelsShaded").number() / screen;
        if (std::getenv("BOOBOO_RENDER_FIGURES")) {
            std::printf(
                "%-24s draw calls %3.0f  textures %3.0f  pixels %.2f x screen  "
                "texture bytes %.1f MB\n",
                phase.c_str(), draws, gamerun::fieldOf(figures, "texturesBound").number(), screens,
                gamerun::fieldOf(figures, "textureBytes").number() / 1e6);
        }
        if (!args().empty()) return;
        EXPECT_GT(draws, 0) << phase;
        EXPECT_LE(draws, kMaxDrawCalls) << phase;
        EXPECT_LE(screens, kMaxScreensShaded) << phase;
    }
    static std::vector<std::string> args() {
        const char* assets = std::getenv("BOOBOO_RENDER_ASSETS");
        if (!assets) return {};
        return {"--assets", assets};
    }
    // The largest peak resident set of the games played so far.
    static void printPeakMemory() {
        if (!std::getenv("BOOBOO_RENDER_FIGURES")) return;
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        std::printf("peak resident set of a game: %ld kB\n", usage.ru_maxrss);
    }
    phasetour::Visit visit() {
        return [this](gamerun::GameProcess& game, const std::string& phase) { check(game, phase); };
    }
    gamerun::TempDir dir_{"render-budget"};
};

TEST_F(RenderBudget, Menus) {
    phasetour::menus(args(), visit());
    printPeakMemory();
}

TEST_F(RenderBudget, EveryFinger) {
    for (int finger = 1; finger <= 4; ++finger) {
        SCOPED_TRACE("finger " + std::to_string(finger));
        phasetour::finger(finger, args(), visit());
    }
    printPeakMemory();
}

}  // namespace
