// Stands in front of the renderer the platform gave: leaves out quads that would change no pixel
// (all of it off its surface, or fully transparent with a blend that then keeps the background)
// and counts the rest with a FrameCounter, so every renderer reports the same figures.
#pragma once

#include <vector>

#include "engine/render/FrameCounter.h"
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
    void flush() override;
    void pushTarget(const Texture& target) override;
    void popTarget() override;
    void clearTarget(const Texture& target, Color4F color) override;
    bool readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                    int& height) override;
    FrameStats stats() const override;

  private:
    Renderer* inner_ = nullptr;
    FrameCounter counter_;
    bool inFrame_ = false;
    std::vector<Quad> shown_;
};

}  // namespace engine
