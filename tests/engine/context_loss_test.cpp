// A GL context taken away and a fresh one given: the renderer forgets every GL object, makes its
// own again, uploads pictures anew (a texture page decodes its file again, having given its
// pixels back), and fills every render target from its copy, so the window and the painted
// targets read back exactly as before. The old context is destroyed before the new one is made,
// so the new ids start again from 1 and name other objects than the old ones did.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "tests/support/FreshRuntime.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int kWindow = 96;
constexpr int kTarget = 64;
constexpr Size kDesign{96, 96};

Quad rectQuad(float x, float y, float w, float h, Color4B color, float u1 = 1, float v1 = 1) {
    Quad q;
    q.corners[0] = {x, y, 0, v1, color};
    q.corners[1] = {x + w, y, u1, v1, color};
    q.corners[2] = {x, y + h, 0, 0, color};
    q.corners[3] = {x + w, y + h, u1, 0, color};
    return q;
}

// Every pixel different, so a picture uploaded from the wrong pixels shows.
std::vector<uint8_t> gradient(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto scale = [&](int v, int n) { return static_cast<uint8_t>(v * alpha / n); };
            rgba.insert(rgba.end(), {scale(x * 255, w), scale(y * 255, h), alpha, alpha});
        }
    }
    return rgba;
}

struct Pixels {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    bool operator==(const Pixels&) const = default;
};

// How a test paints into a target: a stroke of stamps of the page's picture, and what else.
enum class Painting {
    FewStamps,          // kept as draws and replayed
    ManyStamps,         // past the read-back limit: read back, and the later draws replayed
    FromAnotherTarget,  // sampled another target: read back at the end
    ClearedToColour,    // cleared to a colour first, then painted
    ErasedAgain,        // painted, then cleared to transparent
};

struct Case {
    const char* name;
    Painting painting;
};
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ContextLoss : public testsupport::FreshRuntime, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  // ctest runs each case in a process of its own, where `this` may well be the same
                  ("booboo-context-" + std::to_string(::getpid()) + "-" +
                   std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_TRUE(writePng(folder_ / "page-a.png", gradient(32, 32, 200), 32, 32));
        ASSERT_TRUE(writePng(folder_ / "a.png", gradient(16, 16, 255), 16, 16));
        std::ofstream(folder_ / "pages.txt") << "# booboo-clinic texture pages 2\n"
                                                "page page-a.png 32 32\n"
                                                "page-a.png 0 0 32 32 0 0 32 32 32 32 alpha a.png\n"
                                                "# end: 2 lines\n";
        assets().setRoot(folder_);
        context_ = EglContext::create(kWindow, kWindow);
        // Mesa's software GL is always there (tools/setup-play.sh): no context is a fault
        ASSERT_TRUE(context_) << "no headless OpenGL ES 2 context (EGL surfaceless)";
        renderer_ = GlRenderer::create();
        ASSERT_NE(renderer_, nullptr);
        renderer_->setDefaultFramebuffer(context_->framebuffer());
        textures().setPreparer([this](const Texture& t) { renderer_->prepare(t); });
    }
    void TearDown() override {
        textures().setPreparer(nullptr);
        renderer_.reset();
        context_.reset();
        FreshRuntime::TearDown();
        fs::remove_all(folder_);
    }

    // The old context goes (with every object in it), then a fresh one comes.
    void loseAndRestore() {
        lose();
        drawNothingWhileLost();
        restore();
    }

    void lose() {
        renderer_->contextLost();
        context_.reset();
    }

    // Lost, the renderer draws nothing and reads nothing, with no context current at all.
    void drawNothingWhileLost() {
        drawFrame();
        Pixels none;
        EXPECT_FALSE(renderer_->readPixels(nullptr, none.rgba, none.width, none.height));
    }

    void restore() {
        context_ = EglContext::create(kWindow, kWindow);
        ASSERT_NE(context_, nullptr);
        renderer_->setDefaultFramebuffer(context_->framebuffer());
        ASSERT_TRUE(renderer_->contextRestored());
    }

    const Texture* page() const { return picture_->region()->page.get(); }

    void stamp(float x, float y, Color4B tint, BlendFunc blend = blend::kPremultiplied) {
        Quad q = rectQuad(x, y, 12, 12, tint);
        renderer_->drawQuads(page(), blend, &q, 1);
    }

    void paint(Painting painting) {
        if (painting == Painting::ClearedToColour) renderer_->clearTarget(*paint_, {0, 0.5f, 0, 1});
        renderer_->pushTarget(*paint_);
        const int stamps = painting == Painting::ManyStamps
                               ? static_cast<int>(GlRenderer::kQuadsBeforeReadBack) + 37
                               : 40;
        for (int i = 0; i < stamps; ++i) {
            stamp(static_cast<float>((i * 7) % 50), static_cast<float>((i * 3) % 50),
                  {static_cast<uint8_t>(i * 13), 90, 200, 255});
        }
        // The eraser: takes paint away where it goes.
        stamp(20, 20, {255, 255, 255, 255}, {blend::kZero, blend::kOneMinusSrcAlpha});
        renderer_->popTarget();
        if (painting == Painting::ManyStamps) {
            // After the read-back, more draws that only the copy's draws keep.
            renderer_->pushTarget(*paint_);
            stamp(40, 5, {250, 20, 20, 255});
            renderer_->popTarget();
        }
        if (painting == Painting::FromAnotherTarget) {
            renderer_->pushTarget(*mask_);
            Quad q = rectQuad(0, 0, kTarget, kTarget, {255, 255, 255, 255});
            renderer_->drawQuads(paint_.get(), blend::kPremultiplied, &q, 1);
            renderer_->drawQuads(nullptr, blend::kPremultiplied, &q, 0);
            renderer_->popTarget();
            // The source changes afterwards; the mask must keep what it took.
            renderer_->clearTarget(*paint_, {0, 0, 0, 0});
            renderer_->pushTarget(*paint_);
            stamp(3, 3, {10, 200, 10, 255});
            renderer_->popTarget();
        }
        if (painting == Painting::ErasedAgain) renderer_->clearTarget(*paint_, {0, 0, 0, 0});
    }

    void drawFrame() {
        renderer_->beginFrame(kWindow, kWindow, kDesign, {0.2f, 0.3f, 0.4f, 1});
        Quad whole = rectQuad(0, 0, 48, 48, {255, 255, 255, 255});
        renderer_->drawQuads(page(), blend::kPremultiplied, &whole, 1);
        Quad tinted = rectQuad(48, 0, 48, 48, {128, 255, 64, 200});
        renderer_->drawQuads(loose_.get(), blend::kPremultiplied, &tinted, 1);
        Quad solid = rectQuad(10, 60, 20, 20, {0, 0, 200, 255});
        renderer_->drawQuads(nullptr, blend::kOpaque, &solid, 1);
        for (const auto& target : {paint_, mask_}) {
            Quad shown = rectQuad(target == paint_ ? 32 : 64, 48, 32, 48, {255, 255, 255, 255});
            renderer_->drawQuads(target.get(), blend::kPremultiplied, &shown, 1);
        }
        renderer_->endFrame();
    }

    Pixels read(const Texture* target) {
        Pixels p;
        EXPECT_TRUE(renderer_->readPixels(target, p.rgba, p.width, p.height));
        return p;
    }

    fs::path folder_;
    std::unique_ptr<EglContext> context_;
    std::unique_ptr<GlRenderer> renderer_;
    std::shared_ptr<Texture> picture_;
    std::shared_ptr<Texture> loose_;
    std::shared_ptr<Texture> paint_ = Texture::makeTarget(kTarget, kTarget);
    std::shared_ptr<Texture> mask_ = Texture::makeTarget(kTarget, kTarget);
};

TEST_P(ContextLoss, TheWindowAndThePaintingReadBackAsBefore) {
    picture_ = textures().get("a.png");
    ASSERT_NE(picture_->region(), nullptr);
    ASSERT_TRUE(page()->pixels().empty()) << "the page should have given its pixels back";
    loose_ = std::make_shared<Texture>("loose", 8, 8, gradient(8, 8, 255));
    // Drawn in the first context and dropped only after the restore: its dead id must not take
    // a new object with it.
    auto dropped = std::make_shared<Texture>("dropped", 4, 4, gradient(4, 4, 255));
    renderer_->prepare(*dropped);

    paint(GetParam().painting);
    drawFrame();
    const Pixels window = read(nullptr), painted = read(paint_.get()), mask = read(mask_.get());
    if (GetParam().painting != Painting::ErasedAgain) {
        ASSERT_NE(painted,
                  (Pixels{std::vector<uint8_t>(kTarget * kTarget * 4, 0), kTarget, kTarget}))
            << "nothing was painted";
    }

    loseAndRestore();
    dropped.reset();
    drawFrame();
    EXPECT_TRUE(read(paint_.get()) == painted) << "the painting changed";
    EXPECT_TRUE(read(mask_.get()) == mask) << "the target drawn from the painting changed";
    EXPECT_TRUE(read(nullptr) == window) << "the window changed";
    EXPECT_TRUE(page()->pixels().empty()) << "the page kept the pixels decoded again";

    // Painting goes on in the new context, and survives a second loss.
    renderer_->pushTarget(*paint_);
    stamp(30, 30, {200, 200, 0, 255});
    renderer_->popTarget();
    drawFrame();
    const Pixels window2 = read(nullptr), painted2 = read(paint_.get());
    EXPECT_FALSE(painted2 == painted);
    loseAndRestore();
    drawFrame();
    EXPECT_TRUE(read(paint_.get()) == painted2) << "the painting changed after a second loss";
    EXPECT_TRUE(read(nullptr) == window2) << "the window changed after a second loss";
}

INSTANTIATE_TEST_SUITE_P(Paintings, ContextLoss,
                         ::testing::Values(Case{"FewStamps", Painting::FewStamps},
                                           Case{"ManyStamps", Painting::ManyStamps},
                                           Case{"FromAnotherTarget", Painting::FromAnotherTarget},
                                           Case{"ClearedToColour", Painting::ClearedToColour},
                                           Case{"ErasedAgain", Painting::ErasedAgain}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

// A scene built while the context is away: its page is decoded then, drawn once the context is
// back, and its pixels go as they do for a page uploaded at once.
TEST_F(ContextLoss, APageDecodedWhileLostIsDrawnAndLetGoOnceBack) {
    renderer_->contextLost();
    context_.reset();
    picture_ = textures().get("a.png");
    ASSERT_NE(picture_->region(), nullptr);
    EXPECT_FALSE(page()->pixels().empty()) << "nothing could take the page while lost";
    context_ = EglContext::create(kWindow, kWindow);
    ASSERT_NE(context_, nullptr);
    renderer_->setDefaultFramebuffer(context_->framebuffer());
    ASSERT_TRUE(renderer_->contextRestored());
    loose_ = std::make_shared<Texture>("loose", 8, 8, gradient(8, 8, 255));
    drawFrame();
    EXPECT_TRUE(page()->pixels().empty()) << "the page kept its pixels after its upload";
    const Pixels window = read(nullptr);
    // Drawn from the page's file again, it looks the same.
    loseAndRestore();
    drawFrame();
    EXPECT_TRUE(read(nullptr) == window);
}

// A browser may say the context is gone from inside any GL call, in the middle of a stroke; what is
// drawn into targets from then on (and into a target made and cleared while lost) is kept and
// there after the restore, as if nothing had happened.
TEST_F(ContextLoss, DrawsIntoTargetsWhileLostComeBackWithTheContext) {
    picture_ = textures().get("a.png");
    auto stroke = [&](const Texture& target, int from, int to) {
        renderer_->pushTarget(target);
        for (int i = from; i < to; ++i) {
            stamp(static_cast<float>(i * 5 % 50), static_cast<float>(i * 7 % 50),
                  {static_cast<uint8_t>(i * 20), 120, 60, 255});
            if (&target == paint_.get() && i == 3) renderer_->contextLost();
        }
        renderer_->popTarget();
    };
    // The same painting without a loss, for comparison.
    renderer_->clearTarget(*mask_, {0.1f, 0.2f, 0.3f, 1});
    stroke(*mask_, 0, 10);
    stroke(*mask_, 10, 14);
    const Pixels expected = read(mask_.get());

    renderer_->clearTarget(*paint_, {0.1f, 0.2f, 0.3f, 1});
    stroke(*paint_, 0, 10);  // lost after its fourth stamp
    stroke(*paint_, 10, 14);
    auto madeWhileLost = Texture::makeTarget(kTarget, kTarget);
    renderer_->clearTarget(*madeWhileLost, {0.1f, 0.2f, 0.3f, 1});
    stroke(*madeWhileLost, 0, 14);
    context_.reset();
    context_ = EglContext::create(kWindow, kWindow);
    ASSERT_NE(context_, nullptr);
    renderer_->setDefaultFramebuffer(context_->framebuffer());
    ASSERT_TRUE(renderer_->contextRestored());
    EXPECT_TRUE(read(paint_.get()) == expected) << "strokes drawn while lost are missing";
    EXPECT_TRUE(read(madeWhileLost.get()) == expected) << "a target made while lost is wrong";
}

// A restore tried while there is no context to use (gone again at once) fails, and the renderer
// stays lost, drawing and reading nothing; a later restore brings everything back.
TEST_F(ContextLoss, ARestoreWithNoContextToUseFailsAndALaterOneWorks) {
    picture_ = textures().get("a.png");
    loose_ = std::make_shared<Texture>("loose", 8, 8, gradient(8, 8, 255));
    paint(Painting::FewStamps);
    drawFrame();
    const Pixels window = read(nullptr), painted = read(paint_.get());
    lose();
    EXPECT_FALSE(renderer_->contextRestored());
    EXPECT_TRUE(renderer_->contextIsLost());
    drawNothingWhileLost();
    restore();
    EXPECT_FALSE(renderer_->contextIsLost());
    drawFrame();
    EXPECT_TRUE(read(paint_.get()) == painted) << "the painting changed";
    EXPECT_TRUE(read(nullptr) == window) << "the window changed";
}

// What the copy of a painting costs: the draws while they are few, then one read-back of the part
// painted, never both piling up.
TEST_F(ContextLoss, APaintingsCopyIsItsDrawsUntilTheyPileUpThenItsPaintedPart) {
    picture_ = textures().get("a.png");
    auto strokes = [this](size_t stamps) {
        renderer_->pushTarget(*paint_);
        for (size_t i = 0; i < stamps; ++i) stamp(20, 30, {255, 255, 255, 255});
        renderer_->popTarget();
    };
    strokes(10);
    EXPECT_EQ(renderer_->targetCopyBytes(), 10 * sizeof(Quad));
    // One short of the limit, the draws are still the copy; the one that reaches it reads back.
    strokes(GlRenderer::kQuadsBeforeReadBack - 11);
    EXPECT_EQ(renderer_->targetCopyBytes(), (GlRenderer::kQuadsBeforeReadBack - 1) * sizeof(Quad));
    // A GL error that says nothing of a lost context does not keep the part from being read.
    glEnable(0xBAD);
    strokes(1);
    // Stamps of 12 pixels at (20, 30), one more around for filtering: 14 x 14 pixels read back.
    EXPECT_EQ(renderer_->targetCopyBytes(), size_t{14} * 14 * 4);
    renderer_->clearTarget(*paint_, {0, 0, 0, 0});
    EXPECT_EQ(renderer_->targetCopyBytes(), 0u);
}

}  // namespace
