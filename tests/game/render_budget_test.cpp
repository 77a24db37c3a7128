// Every phase of a visit, drawn for real, stays within what a phone's GPU does easily: at most
// 8 draw calls a frame, no more textures bound than draws, at most 2.5 times the screen's pixels
// shaded and 24 MB of textures held, as the dump reports them, and a game's peak memory stays
// within its budget. With BOOBOO_RENDER_FIGURES set, the figures of each phase and the games' peak
// memory are printed (bench/render_figures.sh); BOOBOO_RENDER_ASSETS then plays another asset
// folder and only prints.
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
// What the pictures of one phase hold on the GPU (20.7 MB at most now): a picture loaded twice
// or kept after its scene goes past it.
constexpr double kMaxTextureBytes = 24e6;
// A game's peak resident set in the small window of these runs (about 125 MB now); the
// sanitizers' own memory is not the game's.
constexpr long kMaxPeakResidentKb = 160 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderSanitizer =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kUnderSanitizer = false;
#endif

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
        const double textures = gamerun::fieldOf(figures, "texturesBound").number();
        const double screens = gamerun::fieldOf(figures, "pixelsShaded").number() / screen;
        const double textureBytes = gamerun::fieldOf(figures, "textureBytes").number();
        if (std::getenv("BOOBOO_RENDER_FIGURES")) {
            std::printf(
                "%-24s draw calls %3.0f  textures %3.0f  pixels %.2f x screen  "
                "texture bytes %.1f MB\n",
                phase.c_str(), draws, textures, screens, textureBytes / 1e6);
        }
        if (std::getenv("BOOBOO_RENDER_ASSETS")) return;
        EXPECT_GT(draws, 0) << phase;
        EXPECT_LE(draws, kMaxDrawCalls) << phase;
        // a texture is bound for a draw call, never more often
        EXPECT_GT(textures, 0) << phase;
        EXPECT_LE(textures, draws) << phase;
        EXPECT_LE(screens, kMaxScreensShaded) << phase;
        EXPECT_GT(textureBytes, 0) << phase;
        EXPECT_LE(textureBytes, kMaxTextureBytes) << phase;
    }
    // The default window's shape at a quarter of its size in each direction: the scenes lay out
    // in design units, so the same nodes are drawn in the same calls over the same share of the
    // screen (to within 0.02 screens at the edges), and each screenshot that draws a phase costs a
    // sixteenth. The figures for the benchmark are those of the default window.
    static std::vector<std::string> args() {
        std::vector<std::string> args;
        if (!std::getenv("BOOBOO_RENDER_FIGURES")) args = {"--window", "192x256"};
        if (const char* assets = std::getenv("BOOBOO_RENDER_ASSETS")) {
            args.insert(args.end(), {"--assets", assets});
        }
        return args;
    }
    // The largest peak resident set of the games played so far, printed for the benchmark and
    // held to its budget in the tests' own window.
    static void printPeakMemory() {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        if (std::getenv("BOOBOO_RENDER_FIGURES")) {
            std::printf("peak resident set of a game: %ld kB\n", usage.ru_maxrss);
            return;
        }
        if (!kUnderSanitizer) {
            EXPECT_LE(usage.ru_maxrss, kMaxPeakResidentKb);
        }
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
