// Scene control: the running scene, direct and animated scene changes, the view and its
// design resolution (exact fit), and conversion from window pixels to design units.
// A scene change asked for while another is pending or running is ignored. Event delivery is
// off from the start of a transition to its end; the outgoing scene keeps updating until then
// and is released, with everything it scheduled, when the transition ends.
#pragma once

#include <memory>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/nodes/Layer.h"

namespace engine {

enum class TransitionKind { Direct, Fade, SlideInFromLeft };

class EventDispatcher;

struct TransitionSpec {
    TransitionKind kind = TransitionKind::Direct;
    float duration = 0;
};

struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The window as the engine sees it.
class View {
  public:
    View(std::string name, Size framePixels) : name_(std::move(name)), frame_(framePixels) {}
    const std::string& name() const { return name_; }
    Size frameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    // Exact fit: the design area is stretched along x and y independently to fill the window.
    void setDesignResolutionSize(float width, float height);
    Size designResolutionSize() const { return design_; }

  private:
    std::string name_;
    Size frame_;
    Size design_;
};

class Director {
  public:
    // The view the platform made, or null before the game creates one.
    View* openGLView() const { return view_.get(); }
    void setOpenGLView(std::shared_ptr<View> view) { view_ = std::move(view); }
    // A view named `name` over the platform's window.
    std::shared_ptr<View> createView(const std::string& name) const;
    void setPlatformWindowSize(Size pixels) { platformWindow_ = pixels; }

    // Window size in design units (in pixels before a design resolution is set).
    Size winSize() const;
    Size winSizeInPixels() const;
    Vec2 convertToGL(Vec2 viewPoint) const;
    Vec2 convertToUI(Vec2 glPoint) const;

    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene, TransitionSpec spec = {});
    Scene* runningScene() const { return running_.get(); }
    // The scene being left during a transition, else null.
    Scene* outgoingScene() const { return outgoing_.get(); }
    bool isTransitionRunning() const { return transitioning_; }
    const TransitionSpec& transition() const { return transition_; }
    float transitionElapsed() const { return transitionElapsed_; }
    // How much of the transition is done, 0..1.
    float transitionProgress() const;

    // Advances a running transition and performs pending direct changes (frame phase 4).
    void updateTransition(float dt);

    // Settings the game makes at launch. With the statistics on, the engine logs the frame
    // rate and draw calls once a second. The orthographic projection is the only one the
    // renderer has, so selecting it changes nothing. The desktop and browser loops pace their
    // frames by the animation interval (the headless clock steps by its own --fps).
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool displayStats() const { return displayStats_; }
    void setProjection2D() {}
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double animationInterval() const { return animationInterval_; }

    // Frees the scenes; called when the engine ends.
    void releaseScenes();

    // The input a transition holds back until it ends (set by the engine that owns both).
    void setInput(EventDispatcher* input) { input_ = input; }

  private:
    void finishTransition();
    void setInputEnabled(bool enabled);

    EventDispatcher* input_ = nullptr;
    std::shared_ptr<View> view_;
    Size platformWindow_{768, 1024};
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> outgoing_;
    bool transitioning_ = false;
    TransitionSpec transition_;
    float transitionElapsed_ = 0;
    bool displayStats_ = false;
    double animationInterval_ = 1.0 / 60.0;
};

}  // namespace engine
