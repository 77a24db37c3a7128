// The GL ES 2 renderer on a headless EGL context: pixels read back after drawing quads,
// batching counted in draw calls, blend functions checked in render targets.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/CountingRenderer.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {
namespace {

// Draws quads through the renderer and checks the bytes read back or the counters in stats(). A
// test opens a frame with begin(), queues quads with draw() and takes a Picture with read(), from
// the window or from a target texture. Window pictures are read after endFrame(), while some
// target pictures are read with the frame still open. Colours are premultiplied, so half-opaque
// red is {128, 0, 0, 128}. World y runs up and picture rows run down, which is why many expected
// rows are mirrored.
constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kTransparent{0, 0, 0, 0};

// Corners bottom-left, bottom-right, top-left, top-right; v = 0 at the top of the picture.
Quad rectQuad(Rect r, Color4B color, bool flipV = false) {
    // The flip swaps only the v coordinates and leaves the corners in place. Target textures need
    // it because their rows are stored bottom first.
    float top = flipV ? 1.f : 0.f, bottom = flipV ? 0.f : 1.f;
    Quad q;
    q.corners[0] = {r.minX(), r.minY(), 0, bottom, color};
    q.corners[1] = {r.maxX(), r.minY(), 1, bottom, color};
    q.corners[2] = {r.minX(), r.maxY(), 0, top, color};
    q.corners[3] = {r.maxX(), r.maxY(), 1, top, color};
    return q;
}

std::shared_ptr<Texture> solidTexture(int w, int h, Color4B c) {
    std::vector<uint8_t> pixels;
    // The bytes go in unchanged, so a translucent colour passed here must already be
    // premultiplied.
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
    return std::make_shared<Texture>("solid", w, h, std::move(pixels));
}

// Maps 0..255 to 0..1 for clear colours, so 128 becomes about 0.502 and 255 exactly 1.
Color4F toF(Color4B c) {
    return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
}

struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    // Row 0 at the top.
    Color4B at(int x, int y) const {
        // Four bytes per pixel, rows packed without padding: in a 200 wide picture (40, 70) starts
        // at byte (70 * 200 + 40) * 4 = 56160. There is no range check, so x and y must lie inside
        // the picture.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

::testing::AssertionResult near(Color4B actual, Color4B expected, int tolerance = 1) {
    // Taking ints keeps the difference signed. The default tolerance of 1 absorbs rounding in
    // blends, such as 50 * 128 / 255 = 25.1; tests whose results are exact pass 0.
    auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b) &&
        close(actual.a, expected.a)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
           << int(actual.a) << ") expected (" << int(expected.r) << "," << int(expected.g) << ","
           << int(expected.b) << "," << int(expected.a) << ")";
}

class GlRendererTest : public ::testing::Test {
  protected:
    // The window is twice as wide as the square design area, so one design unit is 2 pixels across
    // and 1 pixel down. Mixing up the axes or the two sizes therefore moves the edges.
    static constexpr int kWindowWidth = 200;
    static constexpr int kWindowHeight = 100;
    static constexpr Size kDesign{100, 100};

    void SetUp() override {
        context_ = EglContext::create(kWindowWidth, kWindowHeight);
        // Mesa's software GL is always there (tools/setup-play.sh): no context is a fault
        ASSERT_TRUE(context_) << "no headless OpenGL ES 2 context (EGL surfaceless)";
        renderer_ = GlRenderer::create();
        ASSERT_NE(renderer_, nullptr);
        renderer_->setDefaultFramebuffer(context_->framebuffer());
    }
    void TearDown() override {
        renderer_.reset();
        context_.reset();
    }

    void begin(Color4B clear = kTransparent) {
        renderer_->beginFrame(kWindowWidth, kWindowHeight, kDesign, toF(clear));
    }
    // A null texture gives a plain coloured quad. The rectangle is in design units for the window,
    // or in pixels while a target is pushed.
    void draw(const Texture* texture, Rect r, Color4B color,
              BlendFunc blend = blend::kPremultiplied) {
        Quad q = rectQuad(r, color);
        renderer_->drawQuads(texture, blend, &q, 1);
    }
    Picture read(const Texture* target = nullptr) {
        Picture p;
        // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and do
        // not compile in a function that returns a Picture.
        EXPECT_TRUE(renderer_->readPixels(target, p.rgba, p.width, p.height));
        return p;
    }

    std::unique_ptr<EglContext> context_;
    std::unique_ptr<GlRenderer> renderer_;
};

TEST_F(GlRendererTest, ExactFitStretchesTheDesignAreaOverANonSquareWindow) {
    begin(kBlue);
    draw(nullptr, Rect(10, 20, 20, 20), kRed);
    renderer_->endFrame();
    Picture p = read();
    ASSERT_EQ(p.width, kWindowWidth);
    ASSERT_EQ(p.height, kWindowHeight);
    // Design x 10..30 -> pixels 20..59; design y 20..40 (up) -> rows 60..79 (down).
    struct Probe {
        int x, y;
        Color4B expected;
    };
    // The probes sit on both sides of each edge: column 59 is red and 60 blue, row 60 is red and
    // 59 blue. Without the vertical flip the quad would fill rows 20..39 and the first probe would
    // already fail.
    for (const Probe& probe :
         {Probe{40, 70, kRed}, Probe{20, 60, kRed}, Probe{59, 79, kRed}, Probe{19, 70, kBlue},
          Probe{60, 70, kBlue}, Probe{40, 59, kBlue}, Probe{40, 80, kBlue}, Probe{0, 0, kBlue}}) {
        EXPECT_TRUE(near(p.at(probe.x, probe.y), probe.expected)) << probe.x << "," << probe.y;
    }
}

// Without a design of both sides, world units are the window's pixels.
TEST_F(GlRendererTest, WithoutADesignAUnitIsAPixel) {
    for (Size design : {Size{0, 0}, Size{100, 0}, Size{0, 100}}) {
        renderer_->beginFrame(kWindowWidth, kWindowHeight, design, toF(kBlue));
        draw(nullptr, Rect(0, 0, 50, 40), kRed);
        renderer_->endFrame();
        Picture p = read();
        const std::string what = std::to_string(design.width) + "x" + std::to_string(design.height);
        EXPECT_TRUE(near(p.at(49, 60), kRed, 0)) << what;
        EXPECT_TRUE(near(p.at(50, 60), kBlue, 0)) << what;
        EXPECT_TRUE(near(p.at(49, 59), kBlue, 0)) << what;
        EXPECT_TRUE(near(p.at(0, 99), kRed, 0)) << what;
    }
}

// Whatever GL state was left by others before the frame (a scissor box, faces culled, another
// program, buffer, texture unit or blend), the frame is cleared and drawn whole.
TEST_F(GlRendererTest, AFrameIsDrawnWholeWhateverStateWasLeftBefore) {
    GLuint otherBuffer = 0;
    glGenBuffers(1, &otherBuffer);
    const struct {
        const char* what;
        std::function<void()> leave;
    } cases[] = {
        {"a scissor box",
         [] {
             glEnable(GL_SCISSOR_TEST);
             glScissor(0, 0, 1, 1);
         }},
        {"every face culled",
         [] {
             glEnable(GL_CULL_FACE);
             glCullFace(GL_FRONT_AND_BACK);
         }},
        {"no program", [] { glUseProgram(0); }},
        {"another index buffer",
         [&] {
             const uint16_t nothing[6] = {};
             glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, otherBuffer);
             glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof nothing, nothing, GL_STATIC_DRAW);
         }},
        {"another texture unit", [] { glActiveTexture(GL_TEXTURE1); }},
        {"another blend", [] { glBlendFunc(GL_ZERO, GL_ZERO); }},
    };
    auto picture = solidTexture(2, 2, kRed);
    for (const auto& c : cases) {
        begin(kWhite);
        draw(picture.get(), Rect(0, 0, 10, 10), kWhite);
        renderer_->endFrame();
        c.leave();
        begin(kBlue);
        draw(picture.get(), Rect(0, 0, 50, 100), kWhite);
        renderer_->endFrame();
        Picture p = read();
        EXPECT_TRUE(near(p.at(50, 50), kRed, 0)) << c.what;
        EXPECT_TRUE(near(p.at(150, 50), kBlue, 0)) << c.what;
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_CULL_FACE);
        glActiveTexture(GL_TEXTURE0);
    }
    glDeleteBuffers(1, &otherBuffer);

    // A window with a depth buffer, and a depth test left on that passes nothing.
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWindowWidth, kWindowHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWindowWidth, kWindowHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    renderer_->setDefaultFramebuffer(framebuffer);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_NEVER);
    begin(kBlue);
    draw(picture.get(), Rect(0, 0, 50, 100), kWhite);
    renderer_->endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(50, 50), kRed, 0)) << "a depth test";
    EXPECT_TRUE(near(p.at(150, 50), kBlue, 0)) << "a depth test";
    renderer_->setDefaultFramebuffer(context_->framebuffer());
    glDepthFunc(GL_LESS);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
}

TEST_F(GlRendererTest, PictureRowZeroIsDrawnAtTheTop) {
    std::vector<uint8_t> pixels = {255, 0, 0,   255, 0,   255, 0,   255,   // top: red, green
                                   0,   0, 255, 255, 255, 255, 255, 255};  // bottom: blue, white
    Texture texture("quadrants", 2, 2, pixels);
    begin();
    // Each of the four texels covers 100 by 50 pixels. The probes stay near the window corners,
    // far from the texel borders at column 100 and row 50.
    draw(&texture, Rect(0, 0, 100, 100), kWhite);
    renderer_->endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(5, 5), kRed));
    EXPECT_TRUE(near(p.at(194, 5), kGreen));
    EXPECT_TRUE(near(p.at(5, 94), kBlue));
    EXPECT_TRUE(near(p.at(194, 94), kWhite));
}

TEST_F(GlRendererTest, VertexColourTintsPremultipliedPictures) {
    // Tinting multiplies all four channels by 128 / 255: 100 becomes 50, 50 becomes 25 and 200
    // becomes 100. Alpha shrinks together with the colour, so the result is still premultiplied.
    auto texture = solidTexture(4, 4, {100, 50, 0, 200});
    begin(kTransparent);
    draw(nullptr, Rect(0, 0, 50, 100), {128, 0, 0, 128});             // half-transparent red
    draw(texture.get(), Rect(50, 0, 50, 100), {128, 128, 128, 128});  // half opacity
    renderer_->endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(50, 50), {128, 0, 0, 128}));
    EXPECT_TRUE(near(p.at(150, 50), {50, 25, 0, 100}));
}

// Untinted quads may be drawn without the colour multiply; a tinted quad anywhere in the same
// run, before or after untinted ones, still shows its tint, and the untinted ones stay as they are.
TEST_F(GlRendererTest, ATintedQuadInARunOfUntintedOnesKeepsItsTint) {
    auto texture = solidTexture(4, 4, {100, 50, 0, 200});
    const Color4B half{128, 128, 128, 128};
    for (bool tintedFirst : {true, false}) {
        SCOPED_TRACE(tintedFirst ? "tinted first" : "tinted last");
        begin(kTransparent);
        draw(texture.get(), Rect(0, 0, 50, 100), tintedFirst ? half : kWhite);
        draw(texture.get(), Rect(50, 0, 50, 100), tintedFirst ? kWhite : half);
        renderer_->endFrame();
        // One draw call proves that both quads shared a batch; if the renderer split them, the
        // colour checks below would say nothing about mixed runs.
        EXPECT_EQ(renderer_->stats().drawCalls, 1);
        Picture p = read();
        const Color4B tinted{50, 25, 0, 100}, plain{100, 50, 0, 200};
        EXPECT_TRUE(near(p.at(50, 50), tintedFirst ? tinted : plain));
        EXPECT_TRUE(near(p.at(150, 50), tintedFirst ? plain : tinted));
    }
}

TEST_F(GlRendererTest, TranslucentQuadBlendsOverTheClearColour) {
    begin(kBlue);
    draw(nullptr, Rect(0, 0, 100, 100), {128, 0, 0, 128});
    renderer_->endFrame();
    // The source is added to the clear colour times 1 - 128 / 255: blue keeps 127 and alpha is 128
    // + 127 = 255, so the window stays opaque.
    EXPECT_TRUE(near(read().at(100, 50), {128, 0, 127, 255}));
}

// The two choices are plain function pointers, so the lambdas in the table must not capture
// anything. The name becomes the suffix of the test's name.
struct BatchCase {
    const char* name;
    int quads;
    // Which texture (0 = null, 1 or 2) and blend (0 premultiplied, 1 additive) quad i uses.
    int (*textureOf)(int i);
    int (*blendOf)(int i);
    int expectedDrawCalls;
};

class BatchingTest : public GlRendererTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchingTest, DrawCallsBreakOnlyOnTextureOrBlendChanges) {
    const BatchCase& c = GetParam();
    auto a = solidTexture(2, 2, kRed);
    auto b = solidTexture(2, 2, kGreen);
    // The position in each array is the number that textureOf and blendOf return, so the order
    // here must match the case table.
    const Texture* textures[] = {nullptr, a.get(), b.get()};
    const BlendFunc blends[] = {blend::kPremultiplied, blend::kAdditive};
    begin();
    for (int i = 0; i < c.quads; ++i) {
        // Each quad is a separate drawQuads call, leaving any merging to the renderer. The modulo
        // keeps quads inside the 100 unit design area; in long cases they overlap, which does not
        // matter because no pixels are read.
        draw(textures[c.textureOf(i)], Rect(float(i % 100), 0, 1, 1), kWhite, blends[c.blendOf(i)]);
    }
    renderer_->endFrame();
    EXPECT_EQ(renderer_->stats().drawCalls, c.expectedDrawCalls);
    // Quads are counted one by one however they were merged.
    EXPECT_EQ(renderer_->stats().quads, c.quads);
}

// A batch ends where quad i differs from quad i - 1: alternating cases give one draw per quad, and
// TwoRuns changes once, at quad 10, giving 2. MoreThanOneUpload never changes state, but its one
// quad above the upload limit needs a second draw.
INSTANTIATE_TEST_SUITE_P(
    Batches, BatchingTest,
    ::testing::Values(
        BatchCase{"SameTexture", 500, [](int) { return 1; }, [](int) { return 0; }, 1},
        BatchCase{"NullTexture", 50, [](int) { return 0; }, [](int) { return 0; }, 1},
        BatchCase{"AlternatingTextures", 40, [](int i) { return 1 + i % 2; }, [](int) { return 0; },
                  40},
        BatchCase{"AlternatingBlend", 30, [](int) { return 1; }, [](int i) { return i % 2; }, 30},
        BatchCase{"TwoRuns", 20, [](int i) { return i < 10 ? 1 : 2; }, [](int) { return 0; }, 2},
        BatchCase{"MoreThanOneUpload", int(GlRenderer::kMaxQuadsPerUpload) + 1,
                  [](int) { return 1; }, [](int) { return 0; }, 2}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// One run of one-pixel quads filling a target row by row: however the renderer cuts a long run
// for the rasterizer, every quad lands once, nothing else is touched, and it counts as one draw
// per upload.
class LongRunTest : public GlRendererTest, public ::testing::WithParamInterface<int> {};

TEST_P(LongRunTest, EveryQuadOfALongRunIsDrawnAndEachUploadCountsOnce) {
    const int quads = GetParam();
    const int kWidth = 64, kHeight = std::max(32, (quads + kWidth - 1) / kWidth);
    auto target = Texture::makeTarget(kWidth, kHeight);
    std::vector<Quad> run;
    for (int i = 0; i < quads; ++i) {
        run.push_back(rectQuad(Rect(float(i % kWidth), float(i / kWidth), 1, 1), kRed));
    }
    begin();
    renderer_->pushTarget(*target);
    renderer_->drawQuads(nullptr, blend::kPremultiplied, run.data(), run.size());
    renderer_->popTarget();
    renderer_->endFrame();
    EXPECT_EQ(renderer_->stats().drawCalls, quads > int(GlRenderer::kMaxQuadsPerUpload) ? 2 : 1);
    Picture p = read(target.get());
    int wrong = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // World row 0 is the bottom row; the picture is read top row first.
        Color4B expected = i < quads ? kRed : kTransparent;
        wrong += !near(p.at(i % kWidth, kHeight - 1 - i / kWidth), expected, 0);
    }
    EXPECT_EQ(wrong, 0);
}

// Also a run longer than one upload, whose second upload starts again at the first index.
INSTANTIATE_TEST_SUITE_P(Quads, LongRunTest,
                         ::testing::Values(169, 170, 171, 341, 2048,
                                           int(GlRenderer::kMaxQuadsPerUpload) + 2));

TEST_F(GlRendererTest, StatsCountTheFrameSoFarWhileDrawing) {
    begin();
    draw(nullptr, Rect(0, 0, 1, 1), kWhite);
    // Both quads have the same texture and blend and could share a batch; the flush between them
    // forces two draws. The count is read before endFrame(), and the empty frame that follows
    // shows that it starts again from zero.
    renderer_->flush();
    draw(nullptr, Rect(0, 0, 1, 1), kWhite);
    renderer_->flush();
    EXPECT_EQ(renderer_->stats().drawCalls, 2);
    renderer_->endFrame();
    begin();
    renderer_->endFrame();
    EXPECT_EQ(renderer_->stats().drawCalls, 0);
    EXPECT_EQ(renderer_->stats().quads, 0);
}

// Blend functions the painting and hole-cutting code uses, on an opaque capture.
class TargetBlendTest : public GlRendererTest {
  protected:
    void SetUp() override {
        GlRendererTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function. Without this check the
        // code below would go on with a null renderer_.
        if (IsSkipped()) return;
        target_ = Texture::makeTarget(8, 8);
        // The frame opened here stays open for the whole test, so brush() can be called repeatedly
        // and reads its target in mid-frame.
        begin();
    }
    // The brush covers the left half of the target.
    Picture brush(Color4B existing, Color4B brush, BlendFunc blend) {
        // Resets the whole target, so a second brush() call in one test does not see the first
        // one's paint.
        renderer_->clearTarget(*target_, toF(existing));
        renderer_->pushTarget(*target_);
        // Inside the 8 by 8 target this covers columns 0..3. The tests probe column 1 for the
        // blend result and column 6 for pixels that must not change.
        draw(nullptr, Rect(0, 0, 4, 8), brush, blend);
        renderer_->popTarget();
        return read(target_.get());
    }
    std::shared_ptr<Texture> target_;
};

TEST_F(TargetBlendTest, PaintingAddsOverExistingPaint) {
    Picture p = brush(kBlue, {128, 0, 0, 128}, {blend::kOne, blend::kOneMinusSrcAlpha});
    EXPECT_TRUE(near(p.at(1, 3), {128, 0, 127, 255}));
    EXPECT_TRUE(near(p.at(6, 3), kBlue));
}

TEST_F(TargetBlendTest, ErasingClearsWhereTheBrushIsOpaque) {
    // The source adds nothing and the target is scaled by 1 - alpha. White brings it to 0, while
    // alpha 128 leaves 127 of blue's 255 in both the blue and the alpha channel.
    BlendFunc erase{blend::kZero, blend::kOneMinusSrcAlpha};
    Picture opaque = brush(kBlue, kWhite, erase);
    EXPECT_TRUE(near(opaque.at(1, 3), kTransparent));
    EXPECT_TRUE(near(opaque.at(6, 3), kBlue));
    Picture half = brush(kBlue, {128, 128, 128, 128}, erase);
    EXPECT_TRUE(near(half.at(1, 3), {0, 0, 127, 127}));
}

TEST_F(TargetBlendTest, WhiteShapeCutsATransparentHoleInAnOpaqueCapture) {
    // Each channel is scaled by 1 minus the same channel of the brush. White is 255 in all four,
    // alpha included, so colour and opacity drop to exactly 0.
    Picture p = brush({200, 100, 50, 255}, kWhite, {blend::kZero, blend::kOneMinusSrcColor});
    EXPECT_TRUE(near(p.at(1, 3), kTransparent, 0));
    EXPECT_TRUE(near(p.at(6, 3), {200, 100, 50, 255}, 0));
}

TEST_F(GlRendererTest, TargetMapsWorldUnitsOntoItsPixelsRowZeroAtTheTop) {
    auto target = Texture::makeTarget(8, 8);
    begin();
    renderer_->pushTarget(*target);
    draw(nullptr, Rect(0, 0, 4, 4), kRed);  // bottom-left quarter
    renderer_->popTarget();
    Picture p = read(target.get());
    ASSERT_EQ(p.width, 8);
    ASSERT_EQ(p.height, 8);
    EXPECT_TRUE(near(p.at(0, 7), kRed));
    // (3, 4) is the inner corner of the red quarter, which fills columns 0..3 and rows 4..7. The
    // next two probes are its neighbours to the right and above.
    EXPECT_TRUE(near(p.at(3, 4), kRed));
    EXPECT_TRUE(near(p.at(4, 4), kTransparent));
    EXPECT_TRUE(near(p.at(3, 3), kTransparent));
}

TEST_F(GlRendererTest, NewTargetStartsTransparent) {
    auto target = Texture::makeTarget(4, 4);
    // The window is cleared to white, so a clear or a read that reached the wrong surface would
    // show. The target has not been pushed or drawn to before it is read.
    begin(kWhite);
    Picture p = read(target.get());
    EXPECT_TRUE(near(p.at(2, 2), kTransparent, 0));
}

TEST_F(GlRendererTest, PoppingATargetRestoresTheOuterOne) {
    auto outer = Texture::makeTarget(8, 8);
    auto inner = Texture::makeTarget(4, 4);
    begin(kGreen);
    renderer_->pushTarget(*outer);
    renderer_->pushTarget(*inner);
    draw(nullptr, Rect(0, 0, 4, 4), kBlue);
    renderer_->popTarget();
    // The probes at opposite corners fail if the 4 by 4 viewport of the inner target is still in
    // force, as a quarter of the outer one would be filled at most.
    draw(nullptr, Rect(0, 0, 8, 8), kRed);  // into the outer target, at its own size
    renderer_->popTarget();
    // 50 design units are 100 pixels, so column 99 is white and column 100 keeps the green clear
    // colour.
    draw(nullptr, Rect(0, 0, 50, 100), kWhite);  // into the window, design units again
    renderer_->endFrame();

    EXPECT_TRUE(near(read(inner.get()).at(3, 3), kBlue));
    Picture outerPixels = read(outer.get());
    EXPECT_TRUE(near(outerPixels.at(0, 0), kRed));
    EXPECT_TRUE(near(outerPixels.at(7, 7), kRed));
    Picture window = read();
    EXPECT_TRUE(near(window.at(99, 50), kWhite));
    EXPECT_TRUE(near(window.at(100, 50), kGreen));
}

TEST_F(GlRendererTest, ClearTargetLeavesTheCurrentTargetInPlace) {
    auto drawing = Texture::makeTarget(4, 4);
    auto other = Texture::makeTarget(4, 4);
    begin();
    renderer_->pushTarget(*drawing);
    // Clearing another target in the middle of drawing must not redirect what follows: otherwise
    // the red quad would land in this one and leave the pushed target transparent. Four different
    // values also expose swapped channels.
    renderer_->clearTarget(*other, toF({10, 20, 30, 40}));
    draw(nullptr, Rect(0, 0, 4, 4), kRed);
    renderer_->popTarget();
    EXPECT_TRUE(near(read(other.get()).at(1, 1), {10, 20, 30, 40}));
    EXPECT_TRUE(near(read(drawing.get()).at(1, 1), kRed));
}

TEST_F(GlRendererTest, TargetPictureIsStoredBottomRowFirstForSprites) {
    auto target = Texture::makeTarget(8, 8);
    begin(kTransparent);
    renderer_->pushTarget(*target);
    draw(nullptr, Rect(0, 4, 8, 4), kRed);  // top half
    renderer_->popTarget();
    // Built by hand because draw() has no flip. With v = 1 at the top, the last stored row, which
    // is the target's top row, is shown at the top of the window.
    Quad q = rectQuad(Rect(0, 0, 100, 100), kWhite, /*flipV=*/true);
    renderer_->drawQuads(target.get(), blend::kPremultiplied, &q, 1);
    renderer_->endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(100, 10), kRed));
    EXPECT_TRUE(near(p.at(100, 90), kTransparent));
}

TEST_F(GlRendererTest, TextureOutlivingARendererIsUploadedAgainByTheNextOne) {
    auto texture = solidTexture(2, 2, kGreen);
    begin();
    draw(texture.get(), Rect(0, 0, 100, 100), kWhite);
    renderer_->endFrame();
    EXPECT_NE(texture->gpu, nullptr);
    // The new renderer is created before the assignment destroys the old one, so for a moment both
    // live in the same context. The texture keeps its pixels but has to be uploaded again.
    renderer_ = GlRenderer::create();
    renderer_->setDefaultFramebuffer(context_->framebuffer());
    auto other = solidTexture(2, 2, kRed);  // may reuse the old GL name
    begin();
    // The other texture is drawn first, giving it the chance to take over the freed name. If the
    // green texture still trusted its old slot, the right half could come out red.
    draw(other.get(), Rect(0, 0, 50, 100), kWhite);
    draw(texture.get(), Rect(50, 0, 50, 100), kWhite);
    renderer_->endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(50, 50), kRed));
    EXPECT_TRUE(near(p.at(150, 50), kGreen));
    renderer_.reset();
    texture.reset();  // its slot no longer deletes through the dead renderer
}

TEST_F(GlRendererTest, ReadingTheWindowBeforeAnyFrameFails) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // The window size reaches the renderer through beginFrame(), and no frame has begun here.
    EXPECT_FALSE(renderer_->readPixels(nullptr, rgba, w, h));
}

// A fade darkens the scene in the counting renderer (opaque rectangles through the blend, black
// over the box of the rest) and must show what black over the whole window showed, pixel for
// pixel, shading fewer pixels; after a target's draws mid-scene, black goes over all again.
struct DarkeningCase {
    uint8_t alpha;
    bool targetMidway;
    // Otherwise in parts around the other quads' box, over a window of another colour: each
    // part darkened beside that box and drawn as it is inside it.
    bool pictureOverAll = true;
};

class DarkeningTest : public GlRendererTest, public ::testing::WithParamInterface<DarkeningCase> {
  protected:
    // A picture of every shade, a unit to a pixel; a tinted card over it, an opaque rectangle
    // over the card's corner, a tinted opaque rectangle and, maybe, a target drawn midway.
    void scene(CountingRenderer& r, const Texture& picture, const Texture& target) {
        Quad q = rectQuad(Rect(0, 0, kWindowWidth, kWindowHeight), kWhite);
        if (GetParam().pictureOverAll) {
            r.drawCoveringQuads(&picture, blend::kPremultiplied, &q, 1);
        } else {
            // Around the box of the rest (30..190 x 10..80), over a window of another colour.
            const Quad parts[] = {
                rectQuad(Rect(0, 0, 110, 100), kWhite), rectQuad(Rect(110, 80, 90, 20), kWhite),
                rectQuad(Rect(190, 0, 10, 80), kWhite), rectQuad(Rect(110, 0, 80, 10), kWhite)};
            r.drawCoveringQuads(&picture, blend::kPremultiplied, parts, 4);
        }
        q = rectQuad(Rect(30, 20, 90, 50), {120, 40, 20, 160});
        r.drawQuads(nullptr, blend::kPremultiplied, &q, 1);
        if (GetParam().targetMidway) {
            r.pushTarget(target);
            r.drawQuads(nullptr, blend::kPremultiplied, &q, 1);
            r.popTarget();
        }
        q = rectQuad(Rect(100, 40, 50, 40), kBlue);
        r.drawQuads(nullptr, blend::kOpaque, &q, 1);
        q = rectQuad(Rect(160, 10, 30, 30), {90, 90, 30, 255});
        r.drawQuads(nullptr, blend::kOpaque, &q, 1);
    }
    // Draws the frame one way or the other; the pixels, and the pixels shaded.
    Picture frame(bool darkened, double& shaded) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < kWindowHeight; ++y) {
            for (int x = 0; x < kWindowWidth; ++x) {
                pixels.insert(pixels.end(), {static_cast<uint8_t>(x + y), static_cast<uint8_t>(x),
                                             static_cast<uint8_t>(255 - y), 255});
            }
        }
        Texture picture("shades", kWindowWidth, kWindowHeight, std::move(pixels));
        auto target = Texture::makeTarget(8, 8);
        CountingRenderer r;
        r.setInner(renderer_.get());
        r.beginFrame(
            kWindowWidth, kWindowHeight, {kWindowWidth, kWindowHeight},
            GetParam().pictureOverAll ? Color4F{0, 0, 0, 1} : Color4F{0.2f, 0.4f, 0.6f, 1});
        if (darkened) r.setDarkening(GetParam().alpha);
        scene(r, picture, *target);
        if (darkened) r.setDarkening(0);
        Quad black = rectQuad(Rect(0, 0, kWindowWidth, kWindowHeight), {0, 0, 0, GetParam().alpha});
        if (!darkened) r.drawQuads(nullptr, blend::kPremultiplied, &black, 1);
        r.flush();
        r.endFrame();
        shaded = static_cast<double>(r.stats().pixelsShaded);
        return read();
    }
};

TEST_P(DarkeningTest, ShowsWhatBlackOverTheWindowShowsWithFewerPixelsShaded) {
    double overShaded = 0, darkenedShaded = 0;
    const Picture over = frame(false, overShaded);
    const Picture darkened = frame(true, darkenedShaded);
    int differ = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) differ += !(over.at(x, y) == darkened.at(x, y));
    }
    EXPECT_EQ(differ, 0);
    if (GetParam().targetMidway) {
        EXPECT_EQ(darkenedShaded, overShaded);
    } else {
        EXPECT_LT(darkenedShaded, overShaded - kWindowWidth * kWindowHeight / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Fades, DarkeningTest,
                         ::testing::Values(DarkeningCase{1, false}, DarkeningCase{77, false},
                                           DarkeningCase{128, false}, DarkeningCase{254, false},
                                           DarkeningCase{255, false}, DarkeningCase{128, true},
                                           DarkeningCase{128, false, false},
                                           DarkeningCase{200, false, false}));

// Blend functions change from run to run and the renderer sets GL's blend only when it changes:
// every run shows its own blend, whichever came before it (also across a flush and into the
// next frame, which starts with blending on), from the tinted and the plain program alike.
TEST_F(GlRendererTest, EveryRunIsBlendedAsItSaysWhateverRunCameBefore) {
    const Color4B src{100, 50, 0, 128};
    auto picture = solidTexture(2, 2, src);
    const BlendFunc keepsAlpha{blend::kOne, blend::kOneMinusSrcAlpha, true};
    struct Stripe {
        BlendFunc blend;
        Color4B expected;  // over the clear colour (0, 0, 200, 200)
    } stripes[] = {
        {blend::kOpaque, src},
        {blend::kPremultiplied, {100, 50, 100, 228}},
        {blend::kAdditive, {50, 25, 200, 255}},
        {keepsAlpha, {100, 50, 100, 200}},
        {blend::kOpaque, src},
        {blend::kAdditive, {50, 25, 200, 255}},
        {blend::kPremultiplied, {100, 50, 100, 228}},
        {keepsAlpha, {100, 50, 100, 200}},
        {blend::kOpaque, src},
    };
    for (int frame = 0; frame < 2; ++frame) {
        renderer_->beginFrame(kWindowWidth, kWindowHeight, kDesign, toF({0, 0, 200, 200}));
        for (int i = 0; i < 9; ++i) {
            // Tinted white and an untinted picture of the same colour take turns.
            const bool tinted = (i + frame) % 2 == 0;
            draw(tinted ? nullptr : picture.get(), Rect(i * 10.f, 0, 10, 100),
                 tinted ? src : kWhite, stripes[i].blend);
            if (i == 3) renderer_->flush();
        }
        renderer_->endFrame();
        EXPECT_EQ(renderer_->stats().drawCalls, 9);
        Picture p = read();
        for (int i = 0; i < 9; ++i) {
            EXPECT_TRUE(near(p.at(i * 20 + 10, 50), stripes[i].expected))
                << "frame " << frame << ", stripe " << i;
        }
        EXPECT_TRUE(near(p.at(190, 50), {0, 0, 200, 200}, 0)) << "frame " << frame;
    }
}

// A picture that has no size, or fewer pixels than its size needs and nowhere to get them
// again, is drawn as its tint alone (white, tinted); a page that gave its pixels back is
// decoded again for the upload; a picture with no size never asks for its pixels.
TEST_F(GlRendererTest, APictureThatCannotBeUploadedIsDrawnAsItsTint) {
    const Color4B tint{200, 100, 50, 255};
    auto solid = [](int count, Color4B c) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < count; ++i) pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        return pixels;
    };
    struct Case {
        const char* what;
        int width, height;
        int pixels;        // how many it holds
        int again;         // how many its source gives again; -1: no source
        Color4B expected;  // tinted
        int asked;         // times the source is asked
    } cases[] = {
        {"whole", 2, 2, 4, -1, {100, 100, 0, 255}, 0},
        {"no width", 0, 2, 4, 4, tint, 0},
        {"no height", 2, 0, 4, 4, tint, 0},
        {"a negative width", -2, 2, 4, 4, tint, 0},
        {"too few pixels, no source", 2, 2, 3, -1, tint, 0},
        {"too few pixels, decoded again", 2, 2, 0, 4, {100, 100, 0, 255}, 1},
        {"too few pixels, too few again", 2, 2, 0, 3, tint, 1},
    };
    for (const Case& c : cases) {
        auto picture =
            std::make_shared<Texture>("p", c.width, c.height, solid(c.pixels, {128, 255, 0, 255}));
        int asked = 0;
        if (c.again >= 0) {
            picture->setPixelSource([&asked, &c, &solid] {
                ++asked;
                return solid(c.again, {128, 255, 0, 255});
            });
        }
        begin(kBlue);
        draw(picture.get(), Rect(0, 0, 100, 100), tint);
        renderer_->endFrame();
        EXPECT_TRUE(near(read().at(100, 50), c.expected)) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
}

// A page gives its pixels back once uploaded (nothing reads them afterwards), and is drawn from
// its upload from then on.
TEST_F(GlRendererTest, APageGivesItsPixelsBackOnceUploaded) {
    for (bool releases : {false, true}) {
        auto page = solidTexture(4, 4, kGreen);
        page->setReleasesPixelsOnceUploaded(releases);
        for (int frame = 0; frame < 2; ++frame) {
            begin(kBlue);
            draw(page.get(), Rect(0, 0, 100, 100), kWhite);
            renderer_->endFrame();
            EXPECT_TRUE(near(read().at(100, 50), kGreen, 0)) << releases << " frame " << frame;
        }
        EXPECT_EQ(page->pixels().size(), releases ? 0u : 4u * 4 * 4);
    }
}

// The index buffer, made once, holds the indices of the longest upload and not a byte more; the
// vertices go to the attributes that read them, and the shaders live only in their program.
TEST_F(GlRendererTest, TheIndexBufferHoldsOneFullUploadAndTheVerticesFeedTheirAttributes) {
    begin();
    draw(nullptr, Rect(0, 0, 10, 10), kRed);
    renderer_->endFrame();  // the draw leaves the index buffer bound
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    EXPECT_EQ(static_cast<size_t>(size), GlRenderer::kMaxQuadsPerUpload * 6 * sizeof(uint16_t));
    // The tinted program (the red quad's) reads each attribute where the vertex layout puts it.
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    ASSERT_NE(program, 0);
    EXPECT_EQ(glGetAttribLocation(program, "a_position"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "a_texCoord"), 1);
    EXPECT_EQ(glGetAttribLocation(program, "a_color"), 2);
    // Its shaders, linked, are let go: they go with the program.
    GLuint shaders[4] = {};
    GLsizei attached = 0;
    glGetAttachedShaders(program, 4, &attached, shaders);
    EXPECT_EQ(attached, 2);
    for (GLsizei i = 0; i < attached; ++i) {
        GLint deleted = GL_FALSE;
        glGetShaderiv(shaders[i], GL_DELETE_STATUS, &deleted);
        EXPECT_EQ(deleted, GL_TRUE) << "shader " << i;
    }
}

// A backend without a buffer swap waits for the GPU after each frame, so that the driver does
// not queue frames: once waitUntilDrawn returns, everything sent is drawn.
TEST_F(GlRendererTest, WaitingUntilDrawnLeavesNothingQueued) {
    begin();
    // Enough blending to keep a software rasterizer busy for a while.
    std::vector<Quad> layers(400, rectQuad(Rect(0, 0, 100, 100), {2, 2, 2, 2}));
    renderer_->drawQuads(nullptr, blend::kPremultiplied, layers.data(), layers.size());
    renderer_->endFrame();
    GLsync sent = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_NE(sent, nullptr);
    renderer_->waitUntilDrawn();
    GLint status = 0;
    glGetSynciv(sent, GL_SYNC_STATUS, sizeof status, nullptr, &status);
    glDeleteSync(sent);
    EXPECT_EQ(status, GL_SIGNALED);
}

// The warning lines logged while f runs.
template <class F>
std::vector<std::string> warningsOf(F f) {
    std::vector<std::string> seen;
    events().setSink([&seen](const std::string& line) {
        if (line.find("warning: ") != std::string::npos) seen.push_back(line);
    });
    f();
    events().setSink(nullptr);
    return seen;
}

// Drawing that went wrong is said once and goes on sensibly: a target left pushed at the end of
// the frame is let go (the next frame draws into the window), and a picture that is no target
// is drawn into nowhere: what is drawn meanwhile lands on the surface below, as before.
TEST_F(GlRendererTest, TargetsMisusedAreOneWarningAndDrawingGoesOnIntoTheWindow) {
    auto target = Texture::makeTarget(8, 8);
    auto warnings = warningsOf([&] {
        begin(kBlue);
        renderer_->pushTarget(*target);
        draw(nullptr, Rect(0, 0, 8, 8), kGreen);
        renderer_->endFrame();
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("1 render target(s) still pushed"), std::string::npos)
        << warnings[0];
    EXPECT_TRUE(near(read(target.get()).at(4, 4), kGreen, 0));
    EXPECT_TRUE(near(read().at(100, 50), kBlue, 0)) << "the window is what the frame cleared";

    auto picture = solidTexture(2, 2, kWhite);
    warnings = warningsOf([&] {
        begin(kBlue);
        renderer_->pushTarget(*picture);
        draw(nullptr, Rect(0, 0, 50, 100), kRed);  // design units of the window
        renderer_->popTarget();
        draw(nullptr, Rect(50, 0, 50, 50), kGreen);
        renderer_->endFrame();
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("cannot draw into a 2x2 picture"), std::string::npos) << warnings[0];
    Picture p = read();
    EXPECT_TRUE(near(p.at(50, 50), kRed, 0));
    EXPECT_TRUE(near(p.at(150, 75), kGreen, 0));
    EXPECT_TRUE(near(p.at(150, 25), kBlue, 0));
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(renderer_->readPixels(picture.get(), rgba, w, h)) << "a picture is no target";
    EXPECT_EQ(renderer_->stats().drawCalls, 2);
}

// What was drawn before a fade starts goes out as it was: only what is drawn while it lasts is
// darkened.
TEST_F(GlRendererTest, AFadeDarkensOnlyWhatIsDrawnWhileItLasts) {
    CountingRenderer counting;
    counting.setInner(renderer_.get());
    counting.beginFrame(kWindowWidth, kWindowHeight, kDesign, toF(kBlue));
    Quad left = rectQuad(Rect(0, 0, 50, 100), kRed), right = rectQuad(Rect(50, 0, 50, 100), kGreen);
    counting.drawQuads(nullptr, blend::kOpaque, &left, 1);
    counting.setDarkening(128);
    counting.drawQuads(nullptr, blend::kOpaque, &right, 1);
    counting.setDarkening(0);
    counting.endFrame();
    Picture p = read();
    EXPECT_TRUE(near(p.at(50, 50), kRed, 0));
    EXPECT_TRUE(near(p.at(150, 50), {0, 127, 0, 255}));
}

// Reading back through the counting renderer sends what it holds first, and what comes after
// the read starts a new draw, as the GL renderer draws it.
TEST_F(GlRendererTest, ReadingThroughTheCountingRendererSendsWhatItHolds) {
    CountingRenderer counting;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_FALSE(counting.readPixels(nullptr, rgba, w, h)) << "nothing to read from";
    counting.setInner(renderer_.get());
    counting.beginFrame(kWindowWidth, kWindowHeight, kDesign, toF(kBlue));
    Quad left = rectQuad(Rect(0, 0, 50, 100), kRed), right = rectQuad(Rect(50, 0, 50, 100), kRed);
    counting.drawQuads(nullptr, blend::kPremultiplied, &left, 1);
    ASSERT_TRUE(counting.readPixels(nullptr, rgba, w, h));
    Picture p{rgba, w, h};
    EXPECT_TRUE(near(p.at(50, 50), kRed, 0));
    EXPECT_TRUE(near(p.at(150, 50), kBlue, 0));
    counting.drawQuads(nullptr, blend::kPremultiplied, &right, 1);
    counting.endFrame();
    EXPECT_TRUE(near(read().at(150, 50), kRed, 0));
    EXPECT_EQ(renderer_->stats().drawCalls, 2);
    EXPECT_EQ(counting.stats().drawCalls, 2);
}

}  // namespace
}  // namespace engine
