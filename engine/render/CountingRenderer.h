// Stands in front of the renderer the platform gave. It holds a pass's quads (up to a flush or a
// change of surface), leaves out what would change no pixel (off its surface, fully transparent
// with a blend that then keeps the background, or covered by a later opaque rectangle), then
// counts the rest with a FrameCounter and passes them on, so every renderer reports the same
// figures.
#pragma once

#include <vector>

#include "engine/render/FrameCounter.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Renderer.h"

namespace engine {

class CountingRenderer final : public Renderer {
  public:
    void setInner(Renderer* inner) { inner_ = inner; }
    Renderer* inner() const { return inner_; }

    void beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) override;
    void endFrame() override;
    void drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                   size_t count) override;
    void drawCoveringQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                           size_t count) override;
    void flush() override;
    void pushTarget(const Texture& target) override;
    void popTarget() override;
    void clearTarget(const Texture& target, Color4F color) override;
    bool readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                    int& height) override;
    FrameStats stats() const override;
    // What is drawn on the window from now until this is set back to 0 comes out as if black at
    // this opacity were drawn over it: a fade darkens the scene without shading every pixel
    // twice where it can (see darkenPass), and lays black over the whole window where it cannot.
    void setDarkening(uint8_t alpha);

  private:
    // Sends the held pass on, without what it hides.
    void sendPass();
    void hold(const Texture* texture, BlendFunc blend, const Quad* quads, size_t count,
              bool covering);
    static void noteDrawn(const Texture& target, const std::vector<Quad>& quads);

    Renderer* inner_ = nullptr;
    FrameCounter counter_;
    bool inFrame_ = false;
    uint8_t darkening_ = 0;
    bool sentWhileDarkening_ = false;  // the window's draws went out before the black could go
    Size design_;
    std::vector<DrawRun> pass_;
    std::vector<const Texture*> targets_;
    std::vector<Quad> shown_;
};

}  // namespace engine
