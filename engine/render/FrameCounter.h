// What a frame costs the GPU, counted from the quads every renderer is given, so a window, a
// headless run, the browser and a renderer that draws nothing all report the same figures:
// draw calls (runs of quads with one texture and blend on one surface, as the GL renderer
// batches them), texture binds (draw calls whose texture differs from the one before) and
// pixels shaded (the quads' area on their surface, clipped to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

struct Quad;

// Figures of one frame; pixels are summed over every surface (window and render targets).
struct FrameStats {
    int drawCalls = 0;
    int quads = 0;
    int texturesBound = 0;
    int64_t pixelsShaded = 0;
};

class FrameCounter {
  public:
    void beginFrame(int pixelWidth, int pixelHeight, Size design);
    void endFrame();
    void pushTarget(int width, int height);
    void popTarget();
    // Queued quads end their run: the renderer sends them before what comes next.
    void endRun() { runOpen_ = false; }

    // The quad's area in pixels of the surface drawn on, clipped to it.
    double coveredPixels(const Quad& quad) const;
    void count(const Texture* texture, BlendFunc blend, size_t quads, double pixels);

    FrameStats current() const;
    FrameStats last() const { return last_; }

  private:
    // Where quads land: world units times scale give the surface's pixels.
    struct Surface {
        float width = 0, height = 0;
        float scaleX = 1, scaleY = 1;
    };
    const Surface& surface() const;

    Surface window_;
    std::vector<Surface> targets_;
    FrameStats current_;
    double pixels_ = 0;
    FrameStats last_;
    bool inFrame_ = false;
    bool runOpen_ = false;
    uint64_t runTexture_ = 0;
    BlendFunc runBlend_{};
    bool anyBound_ = false;
    uint64_t boundTexture_ = 0;
};

}  // namespace engine
