// Touch and key delivery, and scene changes with their transitions, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"
#include "tests/support/FreshRuntime.h"

namespace {

using engine::KeyCode;
using engine::Scene;
using engine::TouchPhase;
using engine::TransitionKind;
using engine::Vec2;

// Drives the engine's input dispatcher and director through queued events and fixed frame steps,
// then checks what listeners recorded. Tests queue touches or keys first and then step frames,
// because delivery happens inside a step. A recorder turns callbacks into text such as
// "overlay:began0", so one vector comparison covers who was called, in which order and for which
// finger. Scene changes are checked through tick counters and the event log, whose sink is set
// before the first scene runs.
constexpr double kDt = 1.0 / 60.0;

engine::Engine& eng() {
    return engine::engine();
}

// The name returned here ends up in the scene lines of the log, which is how the fade test tells
// First from Second.
class NamedLayer : public engine::Layer {
  public:
    explicit NamedLayer(std::string name) : name_(std::move(name)) {}
    std::string gameClassName() const override { return name_; }

  private:
    std::string name_;
};

// A layer that records what reaches it.
struct Recorder {
    std::vector<std::string> seen;
    // What onBegan answers. With false the listener turns the touch down and gets none of its
    // later events.
    bool claim = true;

    // The callbacks keep a pointer to this recorder and a copy of who, so the recorder must stay
    // where it is for as long as the listener can be called.
    engine::TouchListener listener(const std::string& who, bool swallow = false) {
        engine::TouchListener l;
        l.swallow = swallow;
        l.onBegan = [this, who](engine::Touch& t) {
            seen.push_back(who + ":began" + std::to_string(t.id()));
            return claim;
        };
        l.onMoved = [this, who](engine::Touch& t) {
            seen.push_back(who + ":moved" + std::to_string(t.id()));
        };
        l.onEnded = [this, who](engine::Touch& t) {
            seen.push_back(who + ":ended" + std::to_string(t.id()));
        };
        l.onCancelled = [this, who](engine::Touch& t) {
            seen.push_back(who + ":cancelled" + std::to_string(t.id()));
        };
        return l;
    }
};

class InputSceneTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        engine::events().setSink([this](const std::string& line) { lines.push_back(line); });
        auto& d = eng().director();
        // The window is half the design size in both directions, so one window pixel equals two
        // design units.
        d.setPlatformWindowSize({384, 512});
        d.setOpenGLView(d.createView("gameView"));
        d.openGLView()->setDesignResolutionSize(768, 1024);
        scene = makeScene("First");
        d.runWithScene(scene);
    }
    std::shared_ptr<Scene> makeScene(const std::string& name) {
        auto s = Scene::create();
        auto layer = std::make_shared<NamedLayer>(name);
        // The layer is built with make_shared instead of a create() call, so init() has to be
        // called by hand before the layer joins the scene.
        layer->init();
        s->addChild(layer);
        return s;
    }
    // Gives a pointer that owns nothing and relies on the scene having a child. makeScene puts the
    // named layer first.
    engine::Node* layerOf(Scene& s) { return s.children().front().get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) eng().stepFrame(kDt);
    }
    // Only queues the event; listeners hear of it during the next frames() call. The point is in
    // window pixels.
    void touch(TouchPhase p, int id, Vec2 at = {10, 10}) {
        eng().dispatcher().queueTouch(p, id, at);
    }

    std::shared_ptr<Scene> scene;
    std::vector<std::string> lines;
    Recorder rec;
};

TEST_F(InputSceneTest, TouchPointsConvertFromWindowPixelsToDesignUnits) {
    // Doubling gives (192, 256). Window y runs down and design y runs up, so y becomes 1024 - 256
    // = 768.
    Vec2 gl = eng().director().convertToGL({96, 128});
    EXPECT_FLOAT_EQ(gl.x, 192);
    EXPECT_FLOAT_EQ(gl.y, 1024 - 256);
    EXPECT_FLOAT_EQ(eng().director().winSize().width, 768);
}

TEST_F(InputSceneTest, TopMostListenerFirstAndSwallowHidesTheTouchBelow) {
    auto* base = layerOf(*scene);
    auto overlay = engine::Layer::create();
    base->addChild(overlay, 100);
    eng().dispatcher().addTouchListener(rec.listener("base"), base);
    // The returned listener is kept so that the test can switch swallowing on later, without
    // registering again.
    auto over = eng().dispatcher().addTouchListener(rec.listener("overlay"), overlay.get());
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);
    frames(1);
    // Both listeners claimed the touch, and an event goes to the whole stack before the next one
    // starts.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"overlay:began0", "base:began0", "overlay:ended0",
                                                  "base:ended0"}));
    rec.seen.clear();
    over->swallow = true;
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Moved, 0);
    frames(1);
    // The base never saw the touch begin, so it holds no claim and misses the move as well.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"overlay:began0", "overlay:moved0"}));
}

TEST_F(InputSceneTest, EventsWhileDeliveryIsOffAreDroppedNotDelayed) {
    eng().dispatcher().addTouchListener(rec.listener("l"), layerOf(*scene));
    touch(TouchPhase::Began, 0);
    frames(1);
    eng().dispatcher().setEnabled(false);
    touch(TouchPhase::Moved, 0);
    touch(TouchPhase::Ended, 0);  // the finger lifts during the hold
    touch(TouchPhase::Began, 1);  // a touch that began while off never reaches anyone
    // This step uses up the three queued events with delivery off. Without it they would still be
    // waiting when delivery comes back on.
    frames(1);
    eng().dispatcher().setEnabled(true);
    touch(TouchPhase::Moved, 1);
    touch(TouchPhase::Ended, 1);
    frames(1);
    // Touch 0's end is lost for good, and touch 1 has no claim because its beginning was dropped,
    // so its later events find no listener.
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"l:began0"}));
}

TEST_F(InputSceneTest, TheDeviceStateOfATouchIsKnownEvenWhileDeliveryIsOff) {
    uint64_t serial = 0;
    auto l = rec.listener("l");
    // Replaces the recorder's callback to get hold of the serial, which stays distinct when the
    // system uses a finger id again.
    l.onBegan = [&](engine::Touch& t) {
        serial = t.serial();
        return true;
    };
    eng().dispatcher().addTouchListener(l, layerOf(*scene));
    touch(TouchPhase::Began, 0);
    frames(1);
    const uint64_t first = serial;
    EXPECT_TRUE(eng().dispatcher().isTouchDown(first));
    eng().dispatcher().setEnabled(false);
    // The end is not delivered to the listener, yet the dispatcher still notes that the finger has
    // lifted.
    touch(TouchPhase::Ended, 0);
    frames(1);
    EXPECT_FALSE(eng().dispatcher().isTouchDown(first));
    eng().dispatcher().setEnabled(true);
    touch(TouchPhase::Began, 0);  // the same finger id again is a new touch
    frames(1);
    EXPECT_NE(serial, first);
    EXPECT_TRUE(eng().dispatcher().isTouchDown(serial));
    EXPECT_FALSE(eng().dispatcher().isTouchDown(first));
}

TEST_F(InputSceneTest, SeveralTouchesEachKeepTheirOwnClaims) {
    eng().dispatcher().addTouchListener(rec.listener("l"), layerOf(*scene));
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Began, 1);
    touch(TouchPhase::Moved, 1);
    touch(TouchPhase::Cancelled, 0);
    touch(TouchPhase::Ended, 1);
    // All five events go out in one step, in queue order. Cancelling touch 0 must not disturb the
    // claim on touch 1.
    frames(1);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"l:began0", "l:began1", "l:moved1",
                                                  "l:cancelled0", "l:ended1"}));
}

TEST_F(InputSceneTest, UnclaimedTouchesAndSwitchedOffListenersGetNothingMore) {
    rec.claim = false;
    auto l = eng().dispatcher().addTouchListener(rec.listener("l"), layerOf(*scene));
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);
    frames(1);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"l:began0"}));
    rec.claim = true;
    rec.seen.clear();
    touch(TouchPhase::Began, 0);
    frames(1);
    // Switching a listener off hides the move but keeps its claim, so the end arrives once it is
    // on again.
    l->enabled = false;
    touch(TouchPhase::Moved, 0);
    frames(1);
    l->enabled = true;
    touch(TouchPhase::Ended, 0);
    frames(1);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"l:began0", "l:ended0"}));
}

TEST_F(InputSceneTest, AListenerGoesWithItsNodeAndItsClaimsWithoutACancel) {
    auto child = engine::Layer::create();
    layerOf(*scene)->addChild(child);
    eng().dispatcher().addTouchListener(rec.listener("child"), child.get());
    touch(TouchPhase::Began, 0);
    frames(1);
    // The test still holds the child, so the node is alive: leaving the tree is enough to drop its
    // listener and claim, and no cancelled event is sent.
    child->removeFromParent();
    touch(TouchPhase::Ended, 0);
    frames(1);
    EXPECT_EQ(rec.seen, (std::vector<std::string>{"child:began0"}));
    EXPECT_EQ(eng().dispatcher().touchListenerCount(), 0u);
}

TEST_F(InputSceneTest, KeysReachEveryKeyboardListenerTopMostFirst) {
    std::vector<std::string> got;
    auto overlay = engine::Layer::create();
    layerOf(*scene)->addChild(overlay, 50);
    // The base is registered first but is called second, so the order follows depth in the scene
    // and not registration. Key callbacks return nothing and can't stop the key from going on.
    eng().dispatcher().addKeyboardListener({[&](KeyCode) { got.push_back("base"); }},
                                           layerOf(*scene));
    eng().dispatcher().addKeyboardListener({[&](KeyCode) { got.push_back("overlay"); }},
                                           overlay.get());
    eng().dispatcher().queueKey(KeyCode::Back);
    frames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"overlay", "base"}));
}

TEST_F(InputSceneTest, FadeTurnsInputOffReleasesTheOldSceneAndIgnoresASecondChange) {
    int oldTicks = 0;
    layerOf(*scene)->schedule([&] { ++oldTicks; }, 0.0f, "tick");
    auto next = makeScene("Second");
    int newTicks = 0;
    layerOf(*next)->schedule([&] { ++newTicks; }, 0.0f, "tick");
    // This handle doesn't keep the layer alive; it turns false once the layer is destroyed.
    engine::Handle<engine::Node> oldLayer(layerOf(*scene));
    eng().director().replaceScene(next, {TransitionKind::Fade, 0.5f});
    // Asked for while the first fade runs, so it is ignored: Third neither becomes the running
    // scene nor gets a log line.
    eng().director().replaceScene(makeScene("Third"), {TransitionKind::Fade, 0.5f});
    // Gives up the fixture's own reference. Otherwise the old scene would outlive the fade and
    // oldLayer would stay set.
    scene.reset();
    EXPECT_FALSE(eng().dispatcher().isEnabled());
    // Half a second at 60 frames a second is 30 frames, so after 29 the fade is one step short of
    // its end.
    frames(29);
    EXPECT_TRUE(eng().director().isTransitionRunning());
    EXPECT_EQ(oldTicks, 29);  // the old scene keeps updating until the end
    frames(1);
    EXPECT_FALSE(eng().director().isTransitionRunning());
    EXPECT_TRUE(eng().dispatcher().isEnabled());
    EXPECT_FALSE(oldLayer);
    frames(10);
    // The old scene ticked in the last fade frame too, and not once in the ten frames after it.
    EXPECT_EQ(oldTicks, 30);
    EXPECT_EQ(newTicks, 40);  // the new scene runs from its build, during the transition too
    EXPECT_EQ(eng().director().runningScene(), next.get());
    std::vector<std::string> sceneLines;
    for (const auto& l : lines) {
        if (l.find("scene:") != std::string::npos) sceneLines.push_back(l);
    }
    // Both lines carry time zero because the changes were asked for before any frame had been
    // stepped.
    EXPECT_EQ(sceneLines, (std::vector<std::string>{"[0.000] scene: First direct",
                                                    "[0.000] scene: Second fade 0.5"}));
}

TEST_F(InputSceneTest, ScalingTheRunningSceneMovesOnlyItsPivotAndTouchesFollow) {
    scene->setAnchorPoint({0.5f, 1.0f});
    scene->setScale(1.0f, 0.92f);
    auto* layer = layerOf(*scene);
    Vec2 top = layer->convertToWorldSpace({0, 1024});
    EXPECT_NEAR(top.y, 1024, 1e-3);
    Vec2 bottom = layer->convertToWorldSpace({0, 0});
    // The pivot is the top edge, so the bottom rises by the lost height: 1024 * (1 - 0.92) =
    // 81.92.
    EXPECT_NEAR(bottom.y, 1024 * 0.08f, 1e-2);
    Vec2 local = layer->convertToNodeSpace(bottom);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

}  // namespace
