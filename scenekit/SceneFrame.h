// The input frame every scene class stands on: a zero-filling two-phase factory and a scene
// wrapper, listener registration some time after the build, the input gate and its timed hold,
// the touch-point conversion into the layer's space, the back key, and one claimed finger at a
// time. A class says how it differs through its SceneFrameConfig and overrides the touch hooks.
// Depends on the engine's layer, dispatcher and director.
//
// How a scene class uses it:
//
//     class LevelScreen : public SceneFrame {
//     public:
//         std::string gameClassName() const override { return "LevelScreen"; }
//         SceneFrameConfig frameConfig() const override { return {.registerDelay = 2.0f}; }
//         bool init() override;   // calls SceneFrame::init() first, then builds its sprites
//         bool onTouchBegan(engine::Touch& touch) override;  // _touchPoint is already set
//         void onBackKey() override;   // after "You pressed back button" was logged
//         void describeMembers(engine::MemberList& out) const override {
//             SceneFrame::describeMembers(out);   // "_screenOffset"
//             out.push_back({"_backPressed", _backPressed});
//         }
//     };
//     auto scene = SceneFrame::createScene<LevelScreen>();   // or create<T>() for overlays
//
// A scene class must not declare a default constructor of its own: the factory's T() then
// zero-fills every member before the constructors run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Layer.h"

// How one scene class differs from the others.
struct SceneFrameConfig {
    // Seconds after the build at which setTouchRegister runs; negative: never (the splash).
    float registerDelay = 2.0f;
    // The touch listener hides the touches it claims from the listeners below (the popups).
    bool swallow = false;
    // EnableTouch/DisableTouch switch this layer's own touch listener, not all delivery.
    bool ownListenerGate = false;
    // The tall-screen adaptation scales this layer 0.8 along the long axis.
    bool tallScreenScale = true;
    // The tall-screen adaptation sets _screenOffset (the splash has no such member).
    bool hasScreenOffset = true;
};

class SceneFrame : public engine::Layer {
  public:
    // Allocates the layer zero-filled, constructs it, runs init(); null when init() fails.
    template <class T>
    static std::shared_ptr<T> create() {
        auto layer = std::make_shared<T>();  // T() value-initialises: every member starts at 0
        if (!layer->init()) return nullptr;
        return layer;
    }
    // A scene holding the factory's layer as its only child.
    template <class T>
    static std::shared_ptr<engine::Scene> createScene() {
        auto scene = engine::Scene::create();
        if (auto layer = create<T>()) scene->addChild(layer);
        return scene;
    }

    // The engine's layer initialisation, the layer's dump name, the tall-screen adaptation and
    // the scheduled setTouchRegister. Subclasses call it first from their own init().
    bool init() override;

    virtual SceneFrameConfig frameConfig() const { return {}; }

    // Registers the touch listener (at this layer's scene-graph priority) and the key listener.
    void setTouchRegister();
    virtual void EnableTouch();
    virtual void DisableTouch();
    // Input off for `seconds`; a second hold restarts the time from the later call.
    void HoldTouchOFF(float seconds);

    // The four touch operations; _touchPoint holds the converted point when they run.
    // Began returns whether the touch is claimed. Cancelled runs the class's touch-ended.
    virtual bool onTouchBegan(engine::Touch& touch) { return true; }
    virtual void onTouchMoved(engine::Touch& touch) {}
    virtual void onTouchEnded(engine::Touch& touch) {}
    virtual void onTouchCancelled(engine::Touch& touch);
    // Any released key; the default acts on the back key alone: logs, then onBackKey().
    virtual void onKeyReleased(engine::KeyCode key);
    virtual void onBackKey() {}

    // The layer's scalar members for the dump: "_screenOffset" here.
    void describeMembers(engine::MemberList& out) const override;

    engine::Vec2 _touchPoint;
    float _screenOffset = 0;

  protected:
    // Whether the design space is wider than high (the orientation test of every scene).
    static bool isLandscape();
    // The middle of the design space: (512, 384) in landscape, (384, 512) in portrait.
    static engine::Vec2 designCentre();
    // Whether _touchPoint lies in the box of `node`, a node placed on this layer; false for null.
    bool touchHits(const engine::Node* node) const;
    // The same for a node anywhere below this layer: the point is taken into its parent's space.
    bool touchHitsInParent(const engine::Node* node) const;
    // _touchPoint in the coordinates of `space`, a node below this layer.
    engine::Vec2 touchPointIn(const engine::Node& space) const;
    // Stops all sound effects and fades to `scene` in 0.5 s (the back key of several scenes).
    static void leaveTo(std::shared_ptr<engine::Scene> scene);
    // `delay` seconds after this call, as an action of `runner`, fades to a new scene of T in
    // `fade` seconds: a pressed button leaves once its tap feedback has been seen. The scene is
    // built when the fade starts, not now.
    template <class T>
    static void fadeToAfter(engine::Node& runner, float delay, float fade = 0.5f) {
        fadeAfter(runner, delay, fade, [] { return createScene<T>(); });
    }
    // The same toward a scene of another folder, made by its door (scenekit/Scenes.h).
    static void fadeToAfter(engine::Node& runner, float delay, float fade,
                            std::shared_ptr<engine::Scene> (*makeScene)()) {
        fadeAfter(runner, delay, fade, makeScene);
    }
    // Ends the engine and leaves the process with status 0.
    [[noreturn]] static void endApplication();
    // The touch listener once registered (null before).
    std::shared_ptr<engine::TouchListener> touchListener() const { return touchListener_.lock(); }

  private:
    static void fadeAfter(engine::Node& runner, float delay, float fade,
                          std::function<std::shared_ptr<engine::Scene>()> makeScene);
    bool began(engine::Touch& touch);
    void moved(engine::Touch& touch);
    void ended(engine::Touch& touch);
    void cancelled(engine::Touch& touch);
    void convertTouchPoint(const engine::Touch& touch);
    void releaseClaim(const engine::Touch& touch);
    void logTouchPoint() const;

    std::weak_ptr<engine::TouchListener> touchListener_;
    // The serial of the finger this layer claimed, 0 when none.
    uint64_t claimedSerial_ = 0;
};
