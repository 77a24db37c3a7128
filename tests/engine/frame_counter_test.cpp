// What the counting renderer reports and what it passes on: pixels shaded on the surface each
// quad lands on, runs of one texture and blend, and quads that change nothing left out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/CountingRenderer.h"
#include "tests/engine/RecordingRenderer.h"

namespace {

using namespace engine;

// An axis-aligned quad, or one turned by `degrees` about its centre, in world units.
Quad box(float x, float y, float w, float h, float degrees = 0, Color4B color = {}) {
    const float cx = x + w / 2, cy = y + h / 2;
    const float c = std::cos(degrees * 3.14159265f / 180),
                s = std::sin(degrees * 3.14159265f / 180);
    // Offsets of the corners from the centre, row by row: lower left, lower right, upper left,
    // upper right, not around the outline.
    const float dx[4] = {-w / 2, w / 2, -w / 2, w / 2}, dy[4] = {-h / 2, -h / 2, h / 2, h / 2};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        // Turns the offset counter-clockwise (y points up) before moving it to the centre. For a
        // 10x10 box at 45 degrees the offset (-5, -5) becomes about (0, -7.07), the lowest tip of
        // a diamond.
        q.corners[i] = {cx + dx[i] * c - dy[i] * s, cy + dx[i] * s + dy[i] * c, 0, 0, color};
    }
    return q;
}

// GoogleTest builds a new fixture for each test, so no counts or received quads carry over from
// one test to another.
class FrameCounterTest : public ::testing::Test {
  protected:
    FrameCounterTest() { counting.setInner(&recorder); }
    // A 200x100 window showing a 100x100 design: x is stretched twice.
    void begin() { counting.beginFrame(200, 100, {100, 100}, {}); }
    // Declared before `counting`, so it is destroyed after the renderer that was given its
    // address.
    RecordingRenderer recorder;
    CountingRenderer counting;
    // Two textures, so that a test can force a texture change. Their 8x8 size plays no part in the
    // expected pixel counts.
    std::shared_ptr<Texture> a = Texture::makeTarget(8, 8);
    std::shared_ptr<Texture> b = Texture::makeTarget(8, 8);
};

struct PixelCase {
    const char* what;
    Quad quad;
    BlendFunc blend;
    // Expected area in window pixels after clipping, not in design units.
    int64_t pixels;
    // Quads the recorder should receive. Zero also means that no draw call may be counted.
    size_t passedOn;
};

// One design unit is 2 pixels wide and 1 high, so areas double. A box from x -10 to 10, 10 high,
// shows 10 x 10 units, or 200 pixels. Turned quads are measured by their true shape, not their
// bounding box: the diamond centred on the corner (0, 0) shows a quarter of its 200 pixels, 50.
// Transparent black changes nothing when blended normally or added, but multiplying by it blackens
// what is there, so that quad counts.
TEST_F(FrameCounterTest, PixelsAreTheQuadsAreaOnScreenClipped) {
    const PixelCase cases[] = {
        {"inside, stretched in x", box(10, 10, 20, 30), blend::kPremultiplied, 2 * 20 * 30, 1},
        {"half off the left edge", box(-10, 0, 20, 10), blend::kPremultiplied, 2 * 10 * 10, 1},
        {"larger than the screen", box(-50, -50, 200, 200), blend::kPremultiplied, 200 * 100, 1},
        {"turned 45 degrees, inside", box(40, 40, 10, 10, 45), blend::kPremultiplied, 2 * 100, 1},
        {"half over the top", box(10, 90, 20, 20), blend::kPremultiplied, 2 * 20 * 10, 1},
        {"half under the bottom", box(10, -10, 20, 20), blend::kPremultiplied, 2 * 20 * 10, 1},
        {"half off the right edge", box(90, 10, 20, 10), blend::kPremultiplied, 2 * 10 * 10, 1},
        // A diamond of 2 x 100 pixels, its centre on an edge: half of it shows.
        {"turned, across the left edge", box(-5, 40, 10, 10, 45), blend::kPremultiplied, 100, 1},
        {"turned, across the right edge", box(95, 40, 10, 10, 45), blend::kPremultiplied, 100, 1},
        {"turned, across the bottom", box(40, -5, 10, 10, 45), blend::kPremultiplied, 100, 1},
        {"turned, across the top", box(40, 95, 10, 10, 45), blend::kPremultiplied, 100, 1},
        {"turned, over a corner", box(-5, -5, 10, 10, 45), blend::kPremultiplied, 50, 1},
        {"off the screen", box(150, 10, 20, 20), blend::kPremultiplied, 0, 0},
        {"below the screen", box(10, -30, 20, 20), blend::kPremultiplied, 0, 0},
        {"above the screen", box(10, 100, 20, 20), blend::kPremultiplied, 0, 0},
        {"left of the screen", box(-30, 10, 30, 20), blend::kPremultiplied, 0, 0},
        {"touching the edge only", box(100, 10, 20, 20), blend::kPremultiplied, 0, 0},
        {"transparent black, normal blend", box(10, 10, 20, 20, 0, {0, 0, 0, 0}),
         blend::kPremultiplied, 0, 0},
        {"transparent black, additive", box(10, 10, 20, 20, 0, {0, 0, 0, 0}), blend::kAdditive, 0,
         0},
        {"transparent black, multiplying",
         box(10, 10, 20, 20, 0, {0, 0, 0, 0}),
         {blend::kDstColor, blend::kZero},
         2 * 400,
         1},
    };
    for (const PixelCase& c : cases) {
        // One recorder serves all the cases, so without this its quads would add up from case to
        // case.
        recorder.batches.clear();
        begin();
        counting.drawQuads(a.get(), c.blend, &c.quad, 1);
        // Quads are held until the run ends, so the figures are complete only after this.
        counting.endFrame();
        EXPECT_EQ(counting.stats().pixelsShaded, c.pixels) << c.what;
        EXPECT_EQ(recorder.quadsReceived(), c.passedOn) << c.what;
        EXPECT_EQ(counting.stats().drawCalls, c.passedOn ? 1 : 0) << c.what;
    }
}

// With no design size the world is the window's pixels; the figures of the frame so far while
// drawing, of the last frame after it.
TEST_F(FrameCounterTest, WithoutADesignAUnitIsAPixel) {
    const Quad q = box(10, 10, 20, 30);
    counting.beginFrame(200, 100, {0, 0}, {});
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);
    // Sends the held quad, so that the figures can be read in the middle of the frame.
    counting.flush();
    EXPECT_EQ(counting.stats().pixelsShaded, 20 * 30);
    counting.drawQuads(b.get(), blend::kPremultiplied, &q, 1);
    counting.endFrame();
    // The second quad lies exactly on the first and still counts in full: 600 + 600 pixels.
    EXPECT_EQ(counting.stats().pixelsShaded, 2 * 20 * 30);
    EXPECT_EQ(counting.stats().drawCalls, 2);
    counting.beginFrame(200, 100, {100, 0}, {});  // a design of no height counts as none
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);
    EXPECT_EQ(counting.stats().drawCalls, 0) << "held, not yet counted";
    counting.endFrame();
    EXPECT_EQ(counting.stats().pixelsShaded, 20 * 30);
    // Only `a` was drawn in this frame; the two textures of the frame before are not carried over.
    EXPECT_EQ(counting.stats().texturesBound, 1);
}

TEST_F(FrameCounterTest, RunsOfOneTextureAndBlendAreOneDrawCall) {
    const Quad q = box(0, 0, 10, 10);
    begin();
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);  // same run
    counting.drawQuads(a.get(), blend::kAdditive, &q, 1);       // new blend, same texture
    counting.drawQuads(b.get(), blend::kAdditive, &q, 1);       // new texture
    counting.flush();
    counting.drawQuads(b.get(), blend::kAdditive, &q, 1);  // sent: a new draw call, no new bind
    counting.endFrame();
    const FrameStats s = counting.stats();
    // The runs are `a` normal (two quads), `a` additive, `b` additive, and `b` additive again
    // after the flush.
    EXPECT_EQ(s.drawCalls, 4);
    EXPECT_EQ(s.texturesBound, 2);
    EXPECT_EQ(s.quads, 5);
    // Each quad shades 2 x 10 x 10 = 200 pixels, and all five lie on the same spot: 1000 in all.
    EXPECT_EQ(s.pixelsShaded, 5 * 2 * 100);
}

TEST_F(FrameCounterTest, RenderTargetsCountInTheirOwnPixels) {
    auto target = Texture::makeTarget(50, 40);
    // Larger than the target in both directions, so it is clipped to 50 x 40 = 2000 pixels there,
    // and fills the window's 20000 afterwards.
    const Quad q = box(0, 0, 100, 100);
    begin();
    counting.pushTarget(*target);
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);
    counting.popTarget();
    counting.drawQuads(a.get(), blend::kPremultiplied, &q, 1);
    counting.endFrame();
    EXPECT_EQ(counting.stats().pixelsShaded, 50 * 40 + 200 * 100);
    // Both draws use the same texture and blend, so only the change of target keeps them from
    // being one run.
    EXPECT_EQ(counting.stats().drawCalls, 2) << "a target change ends the run";
}

}  // namespace

namespace {

TEST_F(FrameCounterTest, WhatALaterOpaqueRectangleCoversIsNotDrawn) {
    const Quad under = box(10, 10, 20, 20);   // wholly under the cover
    const Quad across = box(40, 10, 40, 20);  // its left half under the cover
    const Quad cover = box(0, 0, 60, 60);
    const Quad above = box(10, 10, 20, 20);  // drawn after the cover: shows
    begin();
    counting.drawQuads(a.get(), blend::kPremultiplied, &under, 1);
    counting.drawQuads(a.get(), blend::kPremultiplied, &across, 1);
    // The caller marks these quads as opaque by this call; quads sent through drawQuads hide
    // nothing, even with the same blend.
    counting.drawCoveringQuads(b.get(), blend::kPremultiplied, &cover, 1);
    counting.drawQuads(a.get(), blend::kPremultiplied, &above, 1);
    counting.endFrame();
    const FrameStats s = counting.stats();
    // `across` spans x 40 to 80 and the cover ends at 60, which leaves 20 x 20 units. With the
    // cover and `above` that is 4400 units, or 8800 pixels.
    EXPECT_EQ(s.pixelsShaded, 2 * (20 * 20 + 60 * 60 + 20 * 20)) << "the right half of 'across'";
    // The cover's texture stands between `across` and `above`, so the two draws of `a` cannot
    // join.
    EXPECT_EQ(s.drawCalls, 3);
    EXPECT_EQ(recorder.quadsReceived(), 3u);
}

TEST_F(FrameCounterTest, OnlyOpaqueRectanglesCover) {
    const Quad under = box(10, 10, 20, 20);
    const Quad turned = box(0, 0, 60, 60, 10);  // not upright: its box is not all covered
    begin();
    counting.drawQuads(a.get(), blend::kPremultiplied, &under, 1);
    counting.drawQuads(b.get(), blend::kPremultiplied, &under, 1);  // not marked as covering
    // Additive blending lets what is beneath show through, and the quad is turned as well, so both
    // quads under it must still reach the recorder.
    counting.drawCoveringQuads(b.get(), blend::kAdditive, &turned, 1);
    counting.endFrame();
    EXPECT_EQ(recorder.quadsReceived(), 3u);
}

TEST_F(FrameCounterTest, RenderTargetsKnowWhereTheyWereDrawnInto) {
    auto target = Texture::makeTarget(50, 40);
    // A render target always has a drawn part to report, even an empty one; null is kept for
    // textures where it is not known.
    ASSERT_NE(target->drawn(), nullptr);
    EXPECT_EQ(target->drawn()->x1, 0) << "a new target is empty";
    const Quad stamp = box(10.5f, 5, 4, 4);
    counting.pushTarget(*target);
    counting.drawQuads(a.get(), blend::kPremultiplied, &stamp, 1);
    counting.popTarget();
    const Texture::Drawn d = *target->drawn();
    // The box is in whole pixels with a margin of one on each side, and its upper ends are
    // exclusive. The stamp spans x 10.5 to 14.5: rounded outwards 10 to 15, with the margin 9 to
    // 16. In y, 5 to 9 becomes 4 to 10.
    EXPECT_EQ(d.x0, 9);
    EXPECT_EQ(d.x1, 16);
    EXPECT_EQ(d.y0, 4);
    EXPECT_EQ(d.y1, 10);
    // Clearing to transparent black empties the drawn part again.
    counting.clearTarget(*target, {0, 0, 0, 0});
    EXPECT_EQ(target->drawn()->x1, 0);
    counting.clearTarget(*target, {1, 1, 1, 1});
    EXPECT_EQ(target->drawn()->x1, 50) << "a coloured clear fills it";

    // Parts grow to hold every stamp, and stay inside the target.
    auto drawnAfter = [&](std::vector<Quad> stamps) {
        // Starts each case from an empty part, since stamps only ever widen it.
        counting.clearTarget(*target, {0, 0, 0, 0});
        counting.pushTarget(*target);
        counting.drawQuads(a.get(), blend::kPremultiplied, stamps.data(), stamps.size());
        counting.popTarget();
        const Texture::Drawn d = *target->drawn();
        return std::to_string(d.x0) + "," + std::to_string(d.y0) + "-" + std::to_string(d.x1) +
               "," + std::to_string(d.y1);
    };
    EXPECT_EQ(drawnAfter({box(10, 5, 4, 4), box(30, 20, 2, 2)}), "9,4-33,23");
    // The same stamps in the other order, so the box has to grow downwards and to the left too.
    EXPECT_EQ(drawnAfter({box(30, 20, 2, 2), box(10, 5, 4, 4)}), "9,4-33,23");
    EXPECT_EQ(drawnAfter({box(-3, -3, 5, 5)}), "0,0-3,3");
    // The stamp runs to 57 and 47, past the target, so the box stops at 50 and 40 while the margin
    // still applies on the near sides.
    EXPECT_EQ(drawnAfter({box(47, 37, 10, 10)}), "46,36-50,40");
    EXPECT_EQ(drawnAfter({box(-20, -20, 100, 100)}), "0,0-50,40");
    // Any colour at all in a clear fills the target.
    for (Color4F colour :
         {Color4F{1, 0, 0, 0}, Color4F{0, 1, 0, 0}, Color4F{0, 0, 1, 0}, Color4F{0, 0, 0, 1}}) {
        // One channel is set at a time, so a colour with zero alpha has to count as well as alpha
        // alone.
        counting.clearTarget(*target, colour);
        const Texture::Drawn d = *target->drawn();
        EXPECT_EQ(std::vector<int>({d.x0, d.y0, d.x1, d.y1}), std::vector<int>({0, 0, 50, 40}));
    }
    EXPECT_EQ(Texture("picture", 4, 4, std::vector<uint8_t>(64)).drawn(), nullptr)
        << "a picture's drawn part is not known";
}

}  // namespace
