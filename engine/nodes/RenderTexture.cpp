/*
 * Draws nodes into an off-screen texture and shows the result through a child sprite. Calls run
 * begin, then drawNode as often as needed, then end, all on the renderer that nodeServices() gives
 * at that moment. The drawing_ flag ties them together: a second begin, or a drawNode or end
 * without a begin, returns early.
 */
#include "engine/nodes/RenderTexture.h"

#include "engine/nodes/NodeServices.h"
#include "engine/render/Renderer.h"

namespace engine {

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
    auto rt = std::make_shared<RenderTexture>();
    rt->texture_ = Texture::makeTarget(width, height);
    rt->setContentSize({static_cast<float>(width), static_cast<float>(height)});
    rt->setAnchorPoint({0.5f, 0.5f});
    rt->sprite_ = Sprite::createWithTexture(rt->texture_);
    rt->sprite_->setAnchorPoint({0, 0});
    // Framebuffer rows run bottom-up.
    rt->sprite_->setFlippedY(true);
    rt->addChild(rt->sprite_);
    return rt;
}

void RenderTexture::begin() {
    Renderer* r = nodeServices().renderer();
    if (drawing_ || !r) return;
    // Quads queued so far belong to the previous target, so they go out before the switch.
    r->flush();
    r->pushTarget(*texture_);
    drawing_ = true;
}

void RenderTexture::drawNode(Node& node) {
    Renderer* r = nodeServices().renderer();
    if (!drawing_ || !r) return;
    DrawContext ctx{r, this};
    // visit takes the parent's transform, so a node without a parent starts from identity.
    Transform parentToWorld = node.parent() ? node.parent()->nodeToWorldTransform() : Transform{};
    node.visit(ctx, parentToWorld);
}

void RenderTexture::end() {
    Renderer* r = nodeServices().renderer();
    if (!drawing_ || !r) return;
    r->flush();
    r->popTarget();
    drawing_ = false;
}

void RenderTexture::clear(Color4F color) {
    if (Renderer* r = nodeServices().renderer()) r->clearTarget(*texture_, color);
}

}  // namespace engine
