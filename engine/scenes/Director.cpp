/*
 * Keeps a running scene and, during a change, the scene being left, and maps points between window
 * pixels and design units. replaceScene swaps the scenes at once and turns input off;
 * updateTransition then adds up frame time until finishTransition empties the old scene and turns
 * input back on. The conversions take both sizes from winSizeInPixels and winSize, which fall back
 * to the platform window while there is no view.
 */
#include "engine/scenes/Director.h"

#include <algorithm>

#include "engine/input/EventDispatcher.h"
#include "engine/log/Log.h"
#include "engine/nodes/NodeServices.h"

namespace engine {

void View::setDesignResolutionSize(float width, float height) {
    design_ = {width, height};
}

std::shared_ptr<View> Director::createView(const std::string& name) const {
    return std::make_shared<View>(name, platformWindow_);
}

Size Director::winSizeInPixels() const {
    return view_ ? view_->frameSize() : platformWindow_;
}

Size Director::winSize() const {
    if (view_ && view_->designResolutionSize().width > 0) return view_->designResolutionSize();
    return winSizeInPixels();
}

Vec2 Director::convertToGL(Vec2 p) const {
    Size px = winSizeInPixels(), design = winSize();
    if (px.width <= 0 || px.height <= 0) return p;
    // Flips y as well as scaling: with a 768x1024 window and a 384x512 design, (768, 0) becomes
    // (384, 512). convertToUI is the inverse.
    return {p.x * design.width / px.width, design.height - p.y * design.height / px.height};
}

Vec2 Director::convertToUI(Vec2 p) const {
    Size px = winSizeInPixels(), design = winSize();
    if (design.width <= 0 || design.height <= 0) return p;
    return {p.x * px.width / design.width, (design.height - p.y) * px.height / design.height};
}

// The game class of a scene: that of its first game layer.
static std::string sceneClass(const Scene& scene) {
    for (const auto& child : scene.children()) {
        if (auto* layer = dynamic_cast<const Layer*>(child.get())) {
            std::string name = layer->gameClassName();
            if (!name.empty()) return name;
        }
    }
    return "Scene";
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    if (running_ || !scene) return;
    // Emitted before the move below, which leaves `scene` null.
    events().emit("scene", sceneClass(*scene) + " direct");
    running_ = std::move(scene);
}

static const char* transitionName(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::Fade:
            return "fade";
        case TransitionKind::SlideInFromLeft:
            return "slide";
        case TransitionKind::Direct:
            break;
    }
    return "direct";
}

void Director::replaceScene(std::shared_ptr<Scene> scene, TransitionSpec spec) {
    if (!scene || transitioning_) return;
    // With no scene to leave there is nothing to animate, so `spec` is dropped and input stays as
    // it was.
    if (!running_) {
        runWithScene(std::move(scene));
        return;
    }
    std::string how = spec.kind == TransitionKind::Direct
                          ? std::string("direct")
                          : format("%s %g", transitionName(spec.kind), spec.duration);
    events().emit("scene", sceneClass(*scene) + " " + how);
    // The old scene must move out before running_ is overwritten, or its reference would be lost.
    outgoing_ = std::move(running_);
    running_ = std::move(scene);
    transition_ = spec;
    transitionElapsed_ = 0;
    transitioning_ = true;
    setInputEnabled(false);
}

float Director::transitionProgress() const {
    if (!transitioning_) return 1;
    // A zero duration counts as done, which also avoids dividing by zero.
    if (transition_.duration <= 0) return 1;
    return std::min(1.0f, transitionElapsed_ / transition_.duration);
}

void Director::updateTransition(float dt) {
    if (!transitioning_) return;
    // A direct change takes effect at the end of the frame in which it was asked for.
    if (transition_.kind != TransitionKind::Direct) transitionElapsed_ += dt;
    // The margin absorbs float rounding in the summed steps, which could otherwise cost one more
    // frame.
    if (transition_.kind == TransitionKind::Direct ||
        transitionElapsed_ >= transition_.duration - 1e-6f) {
        finishTransition();
    }
}

void Director::finishTransition() {
    transitioning_ = false;
    transitionElapsed_ = 0;
    transition_ = {};
    if (outgoing_) {
        outgoing_->removeAllChildren();
        // Hands the reference over instead of dropping it here, so the emptied scene can outlive
        // this call.
        nodeServices().keepUntilEndOfStep(std::move(outgoing_));
    }
    outgoing_.reset();
    setInputEnabled(true);
}

void Director::setInputEnabled(bool enabled) {
    // input_ is null until setInput is called, and scenes can still change without it.
    if (input_) input_->setEnabled(enabled);
}

void Director::releaseScenes() {
    transitioning_ = false;
    if (outgoing_) outgoing_->removeAllChildren();
    if (running_) running_->removeAllChildren();
    outgoing_.reset();
    running_.reset();
}

}  // namespace engine
