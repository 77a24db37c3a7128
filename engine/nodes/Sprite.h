// A node that draws one picture, tinted by its colour and opacity, with its own blend function.
#pragma once

#include <vector>

#include "engine/nodes/Node.h"
#include "engine/render/Renderer.h"

namespace engine {

class Sprite : public Node {
  public:
    // A sprite of a packaged picture (a placeholder when it is missing).
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> createWithTexture(std::shared_ptr<Texture> texture);
    Sprite();

    const char* nodeClass() const override { return "Sprite"; }

    // Replaces the picture; the content size becomes the new picture's size.
    void setTexture(const std::string& file);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    // The file name the game gave, or "" for textures not loaded by name.
    const std::string& textureFile() const { return textureFile_; }

    // Mirrors the picture, not the box.
    bool isFlippedX() const { return flippedX_; }
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    // Render textures' pictures are stored upside down relative to files.
    void setFlippedY(bool flipped) { flippedY_ = flipped; }

    BlendFunc blendFunc() const { return blend_; }
    void setBlendFunc(BlendFunc b) { blend_ = b; }

    void draw(DrawContext& ctx, const Transform& nodeToWorld) override;
    // The quad this sprite would draw with the given transform.
    Quad makeQuad(const Transform& nodeToWorld) const;

    // The part of the content box a picture's pixels cover, in node units, and the texture
    // coordinates of its corners (v = 0 at the top row).
    struct Cover {
        float x0, y0, x1, y1;  // y0 at the bottom
        float u0, v0, u1, v1;  // u0 at x0, v0 at y1 (the top)
    };

  private:
    Quad quadOf(Cover cover, const Transform& nodeToWorld) const;

    std::vector<Quad> quads_;
    std::shared_ptr<Texture> texture_;
    std::string textureFile_;
    bool flippedX_ = false;
    bool flippedY_ = false;
    BlendFunc blend_ = blend::kPremultiplied;
};

}  // namespace engine
