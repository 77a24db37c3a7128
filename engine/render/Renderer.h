// What the node tree needs from a renderer: textured quads in design units, grouped into
// batches by texture and blend function, a stack of render targets, and read-back of pixels.
// The OpenGL ES 2 implementation lives in render/gl; NullRenderer draws nothing (tests, bots).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/render/FrameCounter.h"
#include "engine/render/Texture.h"

namespace engine {

struct QuadVertex {
    float x = 0, y = 0;  // world position in design units
    float u = 0, v = 0;  // texture coordinates, v = 0 at the top row
    Color4B color;       // premultiplied tint (opacity folded in)
};

// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct Quad {
    QuadVertex corners[4];
};

// The box a quad's corners lie in, in world units.
struct QuadBox {
    float x0, y0, x1, y1;
};
inline QuadBox cornerBox(const Quad& q) {
    const QuadVertex* c = q.corners;
    return {std::min({c[0].x, c[1].x, c[2].x, c[3].x}), std::min({c[0].y, c[1].y, c[2].y, c[3].y}),
            std::max({c[0].x, c[1].x, c[2].x, c[3].x}), std::max({c[0].y, c[1].y, c[2].y, c[3].y})};
}

class Renderer {
  public:
    virtual ~Renderer() = default;

    // Starts a frame on the window: viewport of the window's pixels, projection of the
    // design area stretched to fill it (exact fit).
    virtual void beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) = 0;
    virtual void endFrame() = 0;

    // Queues quads; consecutive quads with the same texture and blend go out in one draw call.
    // A null texture draws solid colour.
    virtual void drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                           size_t count) = 0;
    // The same for quads that show only fully opaque pixels: they hide what was drawn under
    // them, which a renderer may then leave out.
    virtual void drawCoveringQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                                   size_t count) {
        drawQuads(texture, blend, quads, count);
    }
    // Sends what is queued to the GPU.
    virtual void flush() = 0;
    // Makes the renderer's copy of a picture now rather than at its first draw, so that a
    // page's decoded pixels can go at once instead of waiting for the scene to be drawn.
    virtual void prepare(const Texture& texture) { (void)texture; }

    // Render targets: world coordinates (0..w, 0..h) map onto the target's pixels.
    virtual void pushTarget(const Texture& target) = 0;
    virtual void popTarget() = 0;
    virtual void clearTarget(const Texture& target, Color4F color) = 0;

    // Reads RGBA8 pixels (row 0 at the top) of a target, or of the window when target is null.
    virtual bool readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                            int& height) = 0;

    // Counts of the last finished frame (or of everything since beginFrame while drawing).
    virtual FrameStats stats() const = 0;
};

class NullRenderer final : public Renderer {
  public:
    void beginFrame(int, int, Size, Color4F) override { current_ = {}; }
    void endFrame() override { last_ = current_; }
    void drawQuads(const Texture*, BlendFunc, const Quad*, size_t count) override {
        current_.quads += static_cast<int>(count);
    }
    void flush() override {}
    void pushTarget(const Texture&) override {}
    void popTarget() override {}
    void clearTarget(const Texture&, Color4F) override {}
    bool readPixels(const Texture*, std::vector<uint8_t>&, int&, int&) override { return false; }
    FrameStats stats() const override { return last_; }

  private:
    FrameStats current_;
    FrameStats last_;
};

}  // namespace engine
