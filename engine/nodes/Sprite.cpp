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

using Cover = Sprite::Cover;

// The rectangle (left, top, w, h) of a picture `full` large, as the part of the content box it
// shows, with the rectangle (texLeft, texTop, texW, texH) of a texture of `stored` size, counted
// from its first stored row.
Cover coverOfRect(Size full, Size stored, Size box, float left, float top, float w, float h,
                  float texLeft, float texTop, float texW, float texH) {
    float sx = box.width / full.width, sy = box.height / full.height;
    float y1 = box.height - top * sy;
    return {left * sx,
            y1 - h * sy,
            (left + w) * sx,
            y1,
            texLeft / stored.width,
            texTop / stored.height,
            (texLeft + texW) / stored.width,
            (texTop + texH) / stored.height};
}

Size sizeOf(const Texture& t) {
    return {static_cast<float>(t.width()), static_cast<float>(t.height())};
}

Cover coverOf(const Texture& texture, const PageRegion& r, const PagePiece& piece, Size box) {
    auto f = [](int v) { return static_cast<float>(v); };
    return coverOfRect(sizeOf(texture), sizeOf(*r.page), box, f(piece.px), f(piece.py), f(piece.pw),
                       f(piece.ph), f(piece.x), f(piece.y), f(piece.w), f(piece.h));
}

// A render target shows only where it was drawn into: the rest is transparent. Its rows are
// stored bottom first, which the sprite's flip in y undoes.
Cover coverOfDrawn(const Texture& target, const Texture::Drawn& d, Size box) {
    auto f = [](int v) { return static_cast<float>(v); };
    const float w = f(d.x1 - d.x0), h = f(d.y1 - d.y0);
    return coverOfRect(sizeOf(target), sizeOf(target), box, f(d.x0), f(d.y0), w, h, f(d.x0),
                       f(d.y0), w, h);
}

bool onPage(const Texture* texture) {
    const PageRegion* r = texture ? texture->region() : nullptr;
    return r && r->page && r->page->width() > 0 && r->page->height() > 0;
}

}  // namespace

Quad Sprite::makeQuad(const Transform& toWorld) const {
    Size s = contentSize();
    if (texture_ && texture_->drawn() && blend::keepsDestinationUnderClear(blend_)) {
        return quadOf(coverOfDrawn(*texture_, *texture_->drawn(), s), toWorld);
    }
    if (!onPage(texture_.get())) return quadOf({0, 0, s.width, s.height, 0, 0, 1, 1}, toWorld);
    const PageRegion& r = *texture_->region();
    return quadOf(coverOf(*texture_, r, r.whole, s), toWorld);
}

Quad Sprite::quadOf(Cover k, const Transform& toWorld) const {
    Size s = contentSize();
    uint8_t o = opacity();
    Color4B c = color();
    // Premultiplied: opacity scales every channel.
    Color4B tint{static_cast<uint8_t>(c.r * o / 255), static_cast<uint8_t>(c.g * o / 255),
                 static_cast<uint8_t>(c.b * o / 255), o};
    // Mirroring flips the covered part within the box, and its texture coordinates with it.
    if (flippedX_) k = {s.width - k.x1, k.y0, s.width - k.x0, k.y1, k.u1, k.v0, k.u0, k.v1};
    if (flippedY_) k = {k.x0, s.height - k.y1, k.x1, s.height - k.y0, k.u0, k.v1, k.u1, k.v0};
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
    // Nothing shows through an opaque picture at full opacity.
    bool mayReplace = opacity() == 255 && blend_ == blend::kPremultiplied;
    BlendFunc blend = mayReplace && texture_->isOpaque() ? blend::kOpaque : blend_;
    const PageRegion* r = onPage(texture_.get()) ? texture_->region() : nullptr;
    if (!r || r->parts.empty()) {
        Quad q = makeQuad(toWorld);
        ctx.renderer->drawQuads(r ? r->page.get() : texture_.get(), blend, &q, 1);
        return;
    }
    // The opaque parts and the rest do not overlap; one run, the opaque parts hiding what is
    // under them.
    for (bool covering : {true, false}) {
        quads_.clear();
        for (const PagePiece& part : r->parts) {
            if ((part.opaque && mayReplace) != covering) continue;
            quads_.push_back(quadOf(coverOf(*texture_, *r, part, contentSize()), toWorld));
        }
        if (quads_.empty()) continue;
        if (covering) {
            ctx.renderer->drawCoveringQuads(r->page.get(), blend_, quads_.data(), quads_.size());
        } else {
            ctx.renderer->drawQuads(r->page.get(), blend_, quads_.data(), quads_.size());
        }
    }
}

}  // namespace engine
