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

Quad Sprite::makeQuad(const Transform& toWorld) const {
    Size s = contentSize();
    uint8_t o = opacity();
    Color4B c = color();
    // Premultiplied: opacity scales every channel.
    Color4B tint{static_cast<uint8_t>(c.r * o / 255), static_cast<uint8_t>(c.g * o / 255),
                 static_cast<uint8_t>(c.b * o / 255), o};
    float u0 = flippedX_ ? 1.f : 0.f, u1 = flippedX_ ? 0.f : 1.f;
    float vTop = flippedY_ ? 1.f : 0.f, vBottom = flippedY_ ? 0.f : 1.f;
    const Vec2 local[4] = {{0, 0}, {s.width, 0}, {0, s.height}, {s.width, s.height}};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {vBottom, vBottom, vTop, vTop};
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
    ctx.renderer->drawQuads(texture_.get(), blend_, &q, 1);
}

}  // namespace engine
