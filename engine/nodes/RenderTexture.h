// An off-screen picture that nodes are drawn into, shown through its own sprite.
// Drawing happens at once (begin, visit nodes, end), on the engine's renderer; without a
// renderer the calls do nothing but keep the same bookkeeping.
#pragma once

#include "engine/nodes/Sprite.h"

namespace engine {

class RenderTexture : public Node {
  public:
    // Size in design units (one pixel per unit).
    static std::shared_ptr<RenderTexture> create(int width, int height);
    const char* nodeClass() const override { return "RenderTexture"; }

    Sprite* sprite() const { return sprite_.get(); }
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    // Starts drawing into the texture without clearing it.
    void begin();
    // Draws a node (and its children) with its world transform into the texture.
    void drawNode(Node& node);
    // Finishes drawing and makes the renderer execute it at once.
    void end();
    // Clears to a colour at once.
    void clear(Color4F color);

  private:
    std::shared_ptr<Texture> texture_;
    std::shared_ptr<Sprite> sprite_;
    bool drawing_ = false;
};

}  // namespace engine
