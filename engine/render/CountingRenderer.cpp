#include "engine/render/CountingRenderer.h"

namespace engine {

namespace {

// With a transparent black source, these destination factors keep what is there.
bool keepsDestinationUnderClear(BlendFunc blend) {
    return blend.dst == blend::kOne || blend.dst == blend::kOneMinusSrcAlpha ||
           blend.dst == blend::kOneMinusSrcColor;
}

bool isClear(const Quad& quad) {
    for (const QuadVertex& v : quad.corners) {
        if (!(v.color == Color4B{0, 0, 0, 0})) return false;
    }
    return true;
}

}  // namespace

void CountingRenderer::beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) {
    counter_.beginFrame(pixelWidth, pixelHeight, design);
    inFrame_ = true;
    if (inner_) inner_->beginFrame(pixelWidth, pixelHeight, design, clear);
}

void CountingRenderer::endFrame() {
    counter_.endFrame();
    inFrame_ = false;
    if (inner_) inner_->endFrame();
}

void CountingRenderer::drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                                 size_t count) {
    if (!quads || count == 0) return;
    bool clearIsInvisible = keepsDestinationUnderClear(blend);
    shown_.clear();
    double pixels = 0;
    for (size_t i = 0; i < count; ++i) {
        const Quad& quad = quads[i];
        if (clearIsInvisible && isClear(quad)) continue;
        double covered = counter_.coveredPixels(quad);
        if (covered <= 0) continue;
        pixels += covered;
        shown_.push_back(quad);
    }
    if (shown_.empty()) return;
    counter_.count(texture, blend, shown_.size(), pixels);
    if (!inner_) return;
    inner_->drawQuads(texture, blend, shown_.data(), shown_.size());
    if (texture && texture->gpu && texture->releasesPixelsOnceUploaded()) {
        const_cast<Texture*>(texture)->releasePixels();
    }
}

void CountingRenderer::flush() {
    counter_.endRun();
    if (inner_) inner_->flush();
}

void CountingRenderer::pushTarget(const Texture& target) {
    counter_.pushTarget(target.width(), target.height());
    if (inner_) inner_->pushTarget(target);
}

void CountingRenderer::popTarget() {
    counter_.popTarget();
    if (inner_) inner_->popTarget();
}

void CountingRenderer::clearTarget(const Texture& target, Color4F color) {
    counter_.endRun();
    if (inner_) inner_->clearTarget(target, color);
}

bool CountingRenderer::readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                                  int& height) {
    counter_.endRun();
    return inner_ && inner_->readPixels(target, rgba, width, height);
}

FrameStats CountingRenderer::stats() const {
    return inFrame_ ? counter_.current() : counter_.last();
}

}  // namespace engine
