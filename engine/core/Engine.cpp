/*
 * Runs the frame loop's two halves: stepFrame advances the clock, input, timers, actions and
 * transition, and drawFrame draws the result through a counting wrapper around the backend's
 * renderer. Detached nodes are parked in a list and released between the stages of a step, so a
 * callback can detach a node that is still in use further up the stack.
 */
#include "engine/core/Engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/assets/TextureCache.h"
#include "engine/log/Log.h"
#include "engine/nodes/Node.h"
#include "engine/render/CountingRenderer.h"
#include "engine/render/Renderer.h"

namespace engine {

Engine::Engine() {
    director_.setInput(&dispatcher_);
}

// Scenes go first, while the scheduler, actions and dispatcher still exist; the nodes waiting in
// the detached list follow.
Engine::~Engine() {
    director_.releaseScenes();
    detached_.clear();
}

void Engine::setRenderer(Renderer* r) {
    if (!r) {
        renderer_ = nullptr;
        textures().setPreparer(nullptr);
        return;
    }
    if (!counting_) counting_ = std::make_unique<CountingRenderer>();
    counting_->setInner(r);
    renderer_ = counting_.get();
    // The lambda holds the bare pointer, so the renderer must stay alive until setRenderer is
    // called again with another one or null.
    textures().setPreparer([r](const Texture& texture) { r->prepare(texture); });
}

void Engine::keepUntilEndOfStep(std::shared_ptr<Node> node) {
    if (node) detached_.push_back(std::move(node));
}

void Engine::releaseDetached() {
    // Destroying nodes can detach more nodes; loop until nothing is left.
    while (!detached_.empty()) {
        // Swapped out first, because a node's destructor may append to detached_, which must not
        // happen to a vector that is being cleared.
        std::vector<std::shared_ptr<Node>> batch;
        batch.swap(detached_);
        batch.clear();
    }
}

void Engine::stepFrame(double dt) {
    ++frame_;
    time_ += dt;
    lastDt_ = dt;
    float step = static_cast<float>(dt);

    // Input and the transition run even while paused, and the frame count and clock advance; only
    // timers and actions stop.
    dispatcher_.deliverQueued(director_.runningScene());
    releaseDetached();
    if (!paused_) {
        scheduler_.update(step, frame_);
        releaseDetached();
        actions_.update(step, frame_);
        releaseDetached();
    }
    director_.updateTransition(step);
    releaseDetached();
}

void Engine::drawFrame() {
    if (!renderer_) return;
    Size px = director_.winSizeInPixels();
    renderer_->beginFrame(static_cast<int>(px.width), static_cast<int>(px.height),
                          director_.winSize(), {0, 0, 0, 1});
    DrawContext ctx{renderer_, nullptr};
    drawScenes(ctx);
    renderer_->flush();
    renderer_->endFrame();
    if (director_.displayStats()) stats_.frameDrawn(lastDt_, renderer_->stats());
}

// Fade: the old scene darkens over the first half, the new one brightens over the second. The
// renderer darkens the scene's own draws rather than lay black over the whole window.
// Slide: the new scene comes in from one screen width to the left, over the old one.
void Engine::drawScenes(DrawContext& ctx) {
    Scene* incoming = director_.runningScene();
    Scene* outgoing = director_.outgoingScene();
    Size area = director_.winSize();
    if (!director_.isTransitionRunning() || !outgoing) {
        if (incoming) incoming->visit(ctx, Transform{});
        return;
    }
    float p = director_.transitionProgress();
    switch (director_.transition().kind) {
        case TransitionKind::Fade:
            if (Scene* shown = p < 0.5f ? outgoing : incoming) {
                // At p = 0.25 the old scene is drawn with black 0.5, passed on as 127; at p = 0.5
                // the new scene takes over fully black, and it is clear again at p = 1.
                float black = std::clamp(p < 0.5f ? p * 2 : (1 - p) * 2, 0.0f, 1.0f);
                counting_->setDarkening(static_cast<uint8_t>(black * 255.0f));
                shown->visit(ctx, Transform{});
                // Reset so that the darkening does not carry over into later draws.
                counting_->setDarkening(0);
            }
            break;
        case TransitionKind::SlideInFromLeft:
            outgoing->visit(ctx, Transform{});
            // With a width of 960 and p = 0.25 the new scene is drawn at x = -720.
            if (incoming) incoming->visit(ctx, Transform::translation(-(1 - p) * area.width, 0));
            break;
        case TransitionKind::Direct:
            if (incoming) incoming->visit(ctx, Transform{});
            break;
    }
}

[[noreturn]] void Engine::endAndExit(int status) {
    events().emit("exit", format("%d", status));
    std::fflush(stdout);
    std::fflush(stderr);
    if (exitHandler_) exitHandler_(status);
    // Reached when no handler is set or the handler returns. _exit runs no destructors and flushes
    // no stdio buffers, hence the flushes above.
    _exit(status);
}

}  // namespace engine
