/*
 * Creates pictures, render targets and page regions, each with its own id, and tracks a target's
 * drawn part as one bounding box. That box grows with addDrawn and is reset by setDrawn; both are
 * const because they change only mutable bookkeeping.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

namespace engine {

static uint64_t nextTextureId() {
    // Atomic, so textures created on several threads still get different ids.
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
                 bool placeholder)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      placeholder_(placeholder),
      id_(nextTextureId()) {}

std::shared_ptr<Texture> Texture::makeTarget(int width, int height) {
    auto texture = std::make_shared<Texture>("", width, height, std::vector<uint8_t>{});
    texture->target_ = true;
    texture->drawnKnown_ = true;
    return texture;
}

void Texture::addDrawn(Drawn part) const {
    // With the extent unknown, a box would wrongly promise that everything outside it is
    // transparent.
    if (!drawnKnown_) return;
    part = {std::max(part.x0, 0), std::max(part.y0, 0), std::min(part.x1, width_),
            std::min(part.y1, height_)};
    if (part.x1 <= part.x0 || part.y1 <= part.y0) return;
    // An empty box is replaced, not merged: joining {0, 0, 0, 0} with {10, 10, 20, 20} would
    // stretch the result back to the origin.
    bool empty = drawn_.x1 <= drawn_.x0 || drawn_.y1 <= drawn_.y0;
    drawn_ = empty ? part
                   : Drawn{std::min(drawn_.x0, part.x0), std::min(drawn_.y0, part.y0),
                           std::max(drawn_.x1, part.x1), std::max(drawn_.y1, part.y1)};
}

void Texture::setDrawn(bool everywhere) const {
    drawnKnown_ = true;
    drawn_ = everywhere ? Drawn{0, 0, width_, height_} : Drawn{};
}

std::shared_ptr<Texture> Texture::makeRegion(std::string name, int width, int height,
                                             PageRegion region, bool opaque) {
    auto texture =
        std::make_shared<Texture>(std::move(name), width, height, std::vector<uint8_t>{});
    texture->region_ = std::make_shared<const PageRegion>(std::move(region));
    texture->opaque_ = opaque;
    return texture;
}

}  // namespace engine
