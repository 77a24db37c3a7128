/*
 * Holds draw calls back as a pass of runs, so that the pass can be pruned and merged before it is
 * counted and, when there is an inner renderer, forwarded to it. Both draw calls end in hold(),
 * and sendPass() empties the pass. Whatever changes the frame, the target or the darkening, or
 * reads pixels, sends the pass first, so held draws land in the state they were made under.
 * Textures are held by pointer, so they must outlive the sending of their draws.
 */
#include "engine/render/CountingRenderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

bool isClear(const Quad& quad) {
    for (const QuadVertex& v : quad.corners) {
        if (!(v.color == Color4B{0, 0, 0, 0})) return false;
    }
    return true;
}

}  // namespace

// Grows the target's drawn part by the quads' bounds, whole pixels, one more for filtering.
void CountingRenderer::noteDrawn(const Texture& target, const std::vector<Quad>& quads) {
    for (const Quad& q : quads) {
        // A box from 10.2 to 20.5 is noted as 9 to 22.
        const QuadBox box = cornerBox(q);
        target.addDrawn(
            {static_cast<int>(std::floor(box.x0)) - 1, static_cast<int>(std::floor(box.y0)) - 1,
             static_cast<int>(std::ceil(box.x1)) + 1, static_cast<int>(std::ceil(box.y1)) + 1});
    }
}

void CountingRenderer::beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) {
    sendPass();
    design_ = design;
    counter_.beginFrame(pixelWidth, pixelHeight, design);
    inFrame_ = true;
    if (inner_) inner_->beginFrame(pixelWidth, pixelHeight, design, clear);
}

void CountingRenderer::endFrame() {
    sendPass();
    counter_.endFrame();
    inFrame_ = false;
    if (inner_) inner_->endFrame();
}

void CountingRenderer::drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                                 size_t count) {
    hold(texture, blend, quads, count, blend == blend::kOpaque);
}

void CountingRenderer::drawCoveringQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                                         size_t count) {
    // Unlike drawQuads, this marks premultiplied quads as covering too. Such blending hides what
    // lies beneath only at full alpha, so the caller must vouch for the quads.
    hold(texture, blend, quads, count, blend == blend::kOpaque || blend == blend::kPremultiplied);
}

void CountingRenderer::hold(const Texture* texture, BlendFunc blend, const Quad* quads,
                            size_t count, bool covering) {
    if (!quads || count == 0) return;
    bool clearIsInvisible = blend::keepsDestinationUnderClear(blend);
    // Only the last run is compared, which keeps the draw order: textures A, B, A make three runs.
    if (pass_.empty() || pass_.back().texture != texture || !(pass_.back().blend == blend)) {
        pass_.push_back({texture, blend, {}, {}});
    }
    DrawRun& run = pass_.back();
    for (size_t i = 0; i < count; ++i) {
        if (clearIsInvisible && isClear(quads[i])) continue;
        run.quads.push_back(quads[i]);
        run.covers.push_back(covering);
    }
}

void CountingRenderer::setDarkening(uint8_t alpha) {
    // The window's last draws of the darkened part are still held.
    if (darkening_ && targets_.empty()) {
        // Must come before sendPass(), which empties the pass. The design size is passed only when
        // some draws of this darkened part have already gone out.
        darkenPass(pass_, darkening_, sentWhileDarkening_ ? &design_ : nullptr);
    }
    sendPass();
    darkening_ = alpha;
    // Reset last, since the sendPass() above may have just set it.
    sentWhileDarkening_ = false;
}

void CountingRenderer::sendPass() {
    if (darkening_ && targets_.empty() && !pass_.empty()) sentWhileDarkening_ = true;
    removeHidden(pass_);
    mergeRuns(pass_);
    for (const DrawRun& run : pass_) {
        shown_.clear();
        double pixels = 0;
        for (const Quad& quad : run.quads) {
            double covered = counter_.coveredPixels(quad);
            // Quads that cover no pixels are neither counted nor forwarded, and a run left with
            // none is skipped whole.
            if (covered <= 0) continue;
            pixels += covered;
            shown_.push_back(quad);
        }
        if (shown_.empty()) continue;
        counter_.count(run.texture, run.blend, shown_.size(), pixels);
        if (!targets_.empty()) noteDrawn(*targets_.back(), shown_);
        if (!inner_) continue;
        inner_->drawQuads(run.texture, run.blend, shown_.data(), shown_.size());
        // Pixels are released only after the inner renderer has drawn with the texture and it has
        // a GPU copy.
        if (run.texture && run.texture->gpu && run.texture->releasesPixelsOnceUploaded()) {
            run.texture->releasePixels();
        }
    }
    pass_.clear();
}

void CountingRenderer::flush() {
    sendPass();
    counter_.endRun();
    if (inner_) inner_->flush();
}

void CountingRenderer::pushTarget(const Texture& target) {
    sendPass();
    targets_.push_back(&target);
    counter_.pushTarget(target.width(), target.height());
    if (inner_) inner_->pushTarget(target);
}

void CountingRenderer::popTarget() {
    // Sent before the pop, because noteDrawn() needs the target still on the stack.
    sendPass();
    if (!targets_.empty()) targets_.pop_back();
    counter_.popTarget();
    if (inner_) inner_->popTarget();
}

void CountingRenderer::clearTarget(const Texture& target, Color4F color) {
    sendPass();
    target.setDrawn(color.r != 0 || color.g != 0 || color.b != 0 || color.a != 0);
    counter_.endRun();
    if (inner_) inner_->clearTarget(target, color);
}

bool CountingRenderer::readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                                  int& height) {
    sendPass();
    counter_.endRun();
    // Without an inner renderer this returns false and leaves the outputs untouched.
    return inner_ && inner_->readPixels(target, rgba, width, height);
}

FrameStats CountingRenderer::stats() const {
    // Within a frame, draws still held are not in these figures yet.
    return inFrame_ ? counter_.current() : counter_.last();
}

}  // namespace engine
