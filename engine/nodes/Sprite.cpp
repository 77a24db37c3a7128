#include "engine/nodes/Sprite.h"

#include "engine/assets/TextureCache.h"
#include "engine/render/Renderer.h"

namespace engine {

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(file);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(std::shared_ptr<Texture> texture) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

void Sprite::setTexture(const std::string& file) {
    setTexture(textures().get(file));
    textureFile_ = file;
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    textureFile_.clear();
    if (texture_) {
        setContentSize(
            {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())});
    }
}

namespace {

// The part of the content box a picture's pixels cover, in node units, and the texture
// coordinates of its corners (v = 0 at the top row).
struct Cover {
    float x0, y0, x1, y1;  // y0 at the bottom
    float u0, v0, u1, v1;  // u0 at x0, v0 at y1 (the top)
};

Cover coverOf(const Texture& texture, Size box) {
    const PageRegion* r = texture.region();
    if (!r || !r->page || r->page->width() <= 0 || r->page->height() <= 0) {
        return {0, 0, box.width, box.height, 0, 0, 1, 1};
    }
    float sx = box.width / static_cast<float>(texture.width());
    float sy = box.height / static_cast<float>(texture.height());
    float pw = static_cast<float>(r->page->width()), ph = static_cast<float>(r->page->height());
    float top = box.height - static_cast<float>(r->top) * sy;
    return {static_cast<float>(r->left) * sx,        top - static_cast<float>(r->h) * sy,
            static_cast<float>(r->left + r->w) * sx, top,
            static_cast<float>(r->x) / pw,           static_cast<float>(r->y) / ph,
            static_cast<float>(r->x + r->w) / pw,    static_cast<float>(r->y + r->h) / ph};
}

}  // namespace

Quad Sprite::makeQuad(const Transform& toWorld) const {
    Size s = contentSize();
    uint8_t o = opacity();
    Color4B c = color();
    // Premultiplied: opacity scales every channel.
    Color4B tint{static_cast<uint8_t>(c.r * o / 255), static_cast<uint8_t>(c.g * o / 255),
                 static_cast<uint8_t>(c.b * o / 255), o};
    Cover k = texture_ ? coverOf(*texture_, s) : Cover{0, 0, s.width, s.height, 0, 0, 1, 1};
    // Mirroring flips the covered part within the box, and its texture coordinates with it.
    if (flippedX_) {
        k = {s.width - k.x1, k.y0, s.width - k.x0, k.y1, k.u1, k.v0, k.u0, k.v1};
    }
    if (flippedY_) {
        k = {k.x0, s.height - k.y1, k.x1, s.height - k.y0, k.u0, k.v1, k.u1, k.v0};
    }
    const Vec2 local[4] = {{k.x0, k.y0}, {k.x1, k.y0}, {k.x0, k.y1}, {k.x1, k.y1}};
    const float us[4] = {k.u0, k.u1, k.u0, k.u1};
    const float vs[4] = {k.v1, k.v1, k.v0, k.v0};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        Vec2 w = toWorld.apply(local[i]);
        q.corners[i] = {w.x, w.y, us[i], vs[i], tint};
    }
    return q;
}

void Sprite::draw(DrawContext& ctx, const Transform& toWorld) {
    if (!ctx.renderer || !texture_ || texture_->width() == 0) return;
    Quad q = makeQuad(toWorld);
    const PageRegion* region = texture_->region();
    const Texture* drawn = region ? region->page.get() : texture_.get();
    // Nothing shows through an opaque picture at full opacity.
    bool replaces = texture_->isOpaque() && opacity() == 255 && blend_ == blend::kPremultiplied;
    ctx.renderer->drawQuads(drawn, replaces ? blend::kOpaque : blend_, &q, 1);
}

}  // namespace engine
