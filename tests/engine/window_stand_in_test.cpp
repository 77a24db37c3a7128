// A window with depth and stencil buffers, as the game asks for, on a software rasterizer: the
// renderer draws its frames into a colour-only stand-in and blits it over (GlRenderer). The
// window must then hold exactly the pixels the headless runner draws (the screenshots' pixels),
// edges on pixel centres, turned and tinted quads, every blend and a render target included,
// and differ from drawing straight into it by rounding alone. Run in a window
// of its own under xvfb-run (the test starts itself there), so the rasterizer is the same
// everywhere; skipped where xvfb-run is missing.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/headless/EglContext.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr const char* kInside = "BOOBOO_STAND_IN_TEST_WINDOW";

// A soft disc in premultiplied colour, so that filtering and blending both show.
std::shared_ptr<Texture> discPicture() {
    constexpr int kSize = 16;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float d = std::hypot(x - 7.5f, y - 7.5f) / 8.f;
            const auto a = static_cast<uint8_t>(255 * std::clamp(1.3f - d, 0.f, 1.f));
            pixels.insert(pixels.end(), {static_cast<uint8_t>(a * x / kSize),
                                         static_cast<uint8_t>(a * y / kSize), a, a});
        }
    }
    return std::make_shared<Texture>("disc", kSize, kSize, std::move(pixels));
}

Quad quadAt(float x, float y, float w, float h, float turn, Color4B tint) {
    const float c = std::cos(turn), s = std::sin(turn);
    const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        const float px = corners[i][0] - w / 2, py = corners[i][1] - h / 2;
        q.corners[i] = {x + px * c - py * s, y + px * s + py * c, uv[i][0], uv[i][1], tint};
    }
    return q;
}

// One frame of everything the renderer does, then the window's pixels as GL reads them.
std::vector<uint8_t> drawScene(GlRenderer& renderer, const Texture& disc, const Texture& target) {
    constexpr Color4B kWhite{255, 255, 255, 255};
    renderer.clearTarget(target, {0, 0, 0, 0});
    renderer.pushTarget(target);
    for (int i = 0; i < 6; ++i) {
        Quad q = quadAt(8.5f + 9 * i, 16, 13.5f, 13.5f, 0.3f * i, kWhite);
        renderer.drawQuads(&disc, blend::kPremultiplied, &q, 1);
    }
    renderer.popTarget();
    renderer.beginFrame(kWidth, kHeight, {kWidth, kHeight}, {0.2f, 0.3f, 0.4f, 1});
    std::vector<Quad> quads;
    for (int i = 0; i < 40; ++i) {
        const float x = 6.5f + (i % 10) * 15.25f, y = 10.5f + (i / 10) * 21.75f;
        const Color4B tint{static_cast<uint8_t>(255 - 5 * i), 255, static_cast<uint8_t>(6 * i),
                           255};
        quads.push_back(quadAt(x, y, 10 + i % 7, 14.5f, i % 3 ? 0.f : 0.05f * i, tint));
    }
    renderer.drawQuads(nullptr, blend::kOpaque, quads.data(), 5);
    renderer.drawQuads(&disc, blend::kPremultiplied, quads.data() + 5, 20);
    renderer.drawQuads(&disc, blend::kAdditive, quads.data() + 25, 15);
    Quad shown = quadAt(80.5f, 100.25f, 64, 32, 0.1f, {200, 200, 200, 200});
    renderer.drawQuads(&target, blend::kPremultiplied, &shown, 1);
    renderer.endFrame();
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST(WindowStandIn, TheWindowShowsThePixelsThatDrawingStraightGives) {
    if (!std::getenv(kInside)) {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "needs xvfb-run (tools/setup.sh installs it)";
        }
        std::unique_ptr<char, decltype(&std::free)> self(realpath("/proc/self/exe", nullptr),
                                                         &std::free);
        ASSERT_NE(self, nullptr);
        const std::string command = std::string(kInside) +
                                    "=1 timeout 120 xvfb-run -a -s '-screen 0 320x240x24' '" +
                                    self.get() + "' --gtest_filter='WindowStandIn.*'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    auto window = SdlWindow::create(kWidth, kHeight, GLContextAttrs{}, "stand-in test");
    ASSERT_NE(window, nullptr);
    ASSERT_GT(window->attrs().depth + window->attrs().stencil, 0);
    auto disc = discPicture();
    auto target = Texture::makeTarget(64, 32);
    std::vector<uint8_t> straight, through, readBack;
    bool usedStandIn = false;
    for (bool standIn : {false, true}) {
        auto renderer = GlRenderer::create(standIn ? SDL_GL_GetProcAddress : nullptr);
        ASSERT_NE(renderer, nullptr);
        (standIn ? through : straight) = drawScene(*renderer, *disc, *target);
        if (standIn) {
            usedStandIn = renderer->drewThroughStandIn();
            int w = 0, h = 0;
            ASSERT_TRUE(renderer->readPixels(nullptr, readBack, w, h));
        }
        // Each renderer makes its own copies of the pictures.
        renderer.reset();
        target->gpu.reset();
        disc->gpu.reset();
    }
    if (!usedStandIn) GTEST_SKIP() << "this GL draws straight into the window";
    ASSERT_EQ(straight.size(), through.size());
    // Drawn straight, the rasterizer's general path rounds a turned quad's texture lookups a
    // little differently: a byte may be 1 off, never more.
    int worst = 0;
    size_t differing = 0;
    for (size_t i = 0; i < straight.size(); ++i) {
        worst = std::max(worst, std::abs(int{straight[i]} - int{through[i]}));
        differing += straight[i] != through[i];
    }
    EXPECT_LE(worst, 1) << differing << " bytes of the window differ from drawing straight";
    // The renderer reads its window back top row first, from the stand-in.
    std::vector<uint8_t> topFirst(through.size());
    const size_t row = static_cast<size_t>(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y) {
        std::copy_n(&through[(kHeight - 1 - y) * row], row, &topFirst[y * row]);
    }
    EXPECT_TRUE(readBack == topFirst);

    // The pixels the headless runner (and so every screenshot) draws.
    window.reset();
    auto headless = EglContext::create(kWidth, kHeight);
    if (!headless) GTEST_SKIP() << "no headless OpenGL ES 2 context (EGL surfaceless)";
    auto renderer = GlRenderer::create();
    ASSERT_NE(renderer, nullptr);
    renderer->setDefaultFramebuffer(headless->framebuffer());
    drawScene(*renderer, *disc, *target);
    std::vector<uint8_t> offscreen;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer->readPixels(nullptr, offscreen, w, h));
    size_t offHeadless = 0;
    for (size_t i = 0; i < offscreen.size(); ++i) offHeadless += offscreen[i] != topFirst[i];
    EXPECT_EQ(offHeadless, 0u) << "bytes differ from the headless picture";
    renderer.reset();
}

}  // namespace
}  // namespace engine
