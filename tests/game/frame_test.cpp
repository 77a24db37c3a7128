// The scene frame and the scene kit inside one process, on a real engine stepped frame by frame:
// touches queued as a device queues them, listeners, the input gate and actions as they run.
// The played-through menu tests cover the same frame in the real game.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneFrame.h"
#include "scenekit/SceneKit.h"

using namespace engine;

namespace {

// A scene class that records what reached it; a touch-began may start a hold.
class ProbeLayer : public SceneFrame {
  public:
    std::string gameClassName() const override { return "Probe"; }
    SceneFrameConfig frameConfig() const override { return config; }
    bool onTouchBegan(Touch& touch) override {
        began.push_back(touch.id());
        // The hold starts while the touch is still being delivered, so with holdOnBegan above 0
        // the end of that same touch meets a closed gate on the next frame.
        if (holdOnBegan > 0) HoldTouchOFF(holdOnBegan);
        return true;
    }
    void onTouchMoved(Touch& touch) override { moved.push_back(touch.id()); }
    void onTouchEnded(Touch& touch) override { ended.push_back(touch.id()); }

    // Static, so a test can set it before runProbe() builds the layer that reads it. It outlives
    // the test, which is why SetUp() puts the default back.
    static inline SceneFrameConfig config{.registerDelay = 1.0f};
    std::vector<int> began, moved, ended;
    float holdOnBegan = 0;
};

class FailingLayer : public SceneFrame {
  public:
    // The base init runs before the false is returned, so the factory is tested on a build that
    // fails late, not on one that never started.
    bool init() override { return SceneFrame::init() && false; }
};

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fresh engine per test keeps queued touches, running actions and an input hold from
        // passing into the next one. The design size equals the window size, so window points map
        // one to one, with y turned over.
        installEngine(std::make_unique<Engine>());
        Director& director = engine::engine().director();
        director.setPlatformWindowSize({768, 1024});
        director.setOpenGLView(director.createView("gameView"));
        director.openGLView()->setDesignResolutionSize(768, 1024);
        events().setSink([this](const std::string& line) { lines.push_back(line); });
        isIphone5 = false;
        ProbeLayer::config = {.registerDelay = 1.0f};
    }
    void TearDown() override {
        // The sink holds this fixture's address, so it must go before the fixture does. Clearing
        // it first also keeps whatever the scenes log while being released out of the record.
        events().setSink({});
        engine::engine().director().releaseScenes();
    }

    // A scene with one probe layer, run and registered (1.0 s and one frame later).
    ProbeLayer& runProbe() {
        auto scene = SceneFrame::createScene<ProbeLayer>();
        engine::engine().director().runWithScene(scene);
        frames(61);
        // The local scene pointer ends here, so the reference relies on the director keeping the
        // running scene. It is good until TearDown() releases the scenes.
        return static_cast<ProbeLayer&>(*scene->children().front());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::engine().stepFrame(1.0 / 60);
    }
    // A queued touch is delivered by a frame step, so a call costs one frame (1/60 s) that the
    // tests' frame counts must include. The point is in window coordinates, with y counted down
    // from the top.
    void touch(TouchPhase phase, int id, Vec2 point = {100, 100}) {
        engine::engine().dispatcher().queueTouch(phase, id, point);
        frames(1);
    }
    bool inputOn() const { return engine::engine().dispatcher().isEnabled(); }
    int linesWith(const std::string& text) const {
        int n = 0;
        // The comparison adds 0 or 1, so a line that holds the text twice still counts once.
        for (const auto& line : lines) n += line.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;
};

TEST_F(FrameTest, FactoryGivesNothingWhenTheBuildFails) {
    EXPECT_EQ(SceneFrame::create<FailingLayer>(), nullptr);
    auto probe = SceneFrame::create<ProbeLayer>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->name(), "Probe");
}

TEST_F(FrameTest, NoTouchReachesTheLayerBeforeItRegisters) {
    auto scene = SceneFrame::createScene<ProbeLayer>();
    engine::engine().director().runWithScene(scene);
    auto& probe = static_cast<ProbeLayer&>(*scene->children().front());
    // 58 frames and two touches of one frame each make 60 frames, or 1.0 s. The third touch, on
    // frame 61, is the first to find a listener.
    frames(58);
    touch(TouchPhase::Began, 0);  // frame 59
    touch(TouchPhase::Ended, 0);
    EXPECT_TRUE(probe.began.empty());
    touch(TouchPhase::Began, 0);  // frame 61: registered at frame 60
    EXPECT_EQ(probe.began.size(), 1u);
}

TEST_F(FrameTest, TouchPointIsInTheLayersSpaceAndLoggedAtEveryEnd) {
    isIphone5 = true;  // the layer is scaled 0.8 along y about its centre
    ProbeLayer& probe = runProbe();
    touch(TouchPhase::Began, 0, {100, 100});  // GL (100, 924)
    EXPECT_FLOAT_EQ(probe._touchPoint.x, 100);
    // Undoes the squeeze about the centre: 924 - 512 = 412, 412 / 0.8 = 515, and 512 + 515 = 1027,
    // the y in the log line checked below.
    EXPECT_FLOAT_EQ(probe._touchPoint.y, 512 + (924 - 512) / 0.8f);
    touch(TouchPhase::Ended, 0, {100, 100});
    EXPECT_EQ(linesWith("log: Vec2(100,1027)"), 1);
    EXPECT_FLOAT_EQ(probe._screenOffset, 130);
}

TEST_F(FrameTest, CancelledRunsTouchEndedAndLogsThePoint) {
    ProbeLayer& probe = runProbe();
    touch(TouchPhase::Began, 0, {50, 1000});
    // The cancel comes at another x than the began, so the log shows which point is used. Window y
    // 1000 becomes 1024 - 1000 = 24, and numbers are padded to three places, hence the space
    // before 60.
    touch(TouchPhase::Cancelled, 0, {60, 1000});
    EXPECT_EQ(probe.ended, std::vector<int>{0});
    EXPECT_EQ(linesWith("log: Vec2( 60, 24)"), 1);
}

// The later hold replaces the earlier one, whether it is shorter or longer: a longer second
// hold keeps input off past the end of the first.
struct HoldPair {
    float first, second;
    int onAtFrame;  // from the first call; the second comes 12 frames (0.2 s) later
};

class SecondHold : public FrameTest, public ::testing::WithParamInterface<HoldPair> {};

TEST_P(SecondHold, RestartsTheTimeFromTheLaterCall) {
    const HoldPair c = GetParam();
    ProbeLayer& probe = runProbe();
    probe.HoldTouchOFF(c.first);
    frames(12);
    probe.HoldTouchOFF(c.second);
    // 12 frames have passed already, so this stops one frame short of onAtFrame: for 42, 12 + 29 =
    // 41 with input still off, and the single frame after it turns input on.
    frames(c.onAtFrame - 13);
    EXPECT_FALSE(inputOn());
    frames(1);
    EXPECT_TRUE(inputOn());
    // Two more seconds run past the point where the replaced hold would have ended (frame 90 for
    // the 1.5 s one), to show that nothing switches input off again.
    frames(120);
    EXPECT_TRUE(inputOn());
}

// onAtFrame is the 12 frames between the calls plus the second hold at 60 frames a second: 12 + 30
// = 42 and 12 + 90 = 102.
INSTANTIATE_TEST_SUITE_P(ShorterOrLonger, SecondHold,
                         ::testing::Values(HoldPair{1.5f, 0.5f, 42}, HoldPair{0.5f, 1.5f, 102}),
                         [](const auto& info) {
                             return info.param.second < info.param.first ? "Shorter" : "Longer";
                         });

TEST_F(FrameTest, TouchesDuringAHoldAreDroppedAndTheNextOneBeginsNormally) {
    ProbeLayer& probe = runProbe();
    probe.holdOnBegan = 1.0f;
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);  // lifted during the hold: never delivered
    EXPECT_TRUE(probe.ended.empty());
    // The point is logged when a touch ends, so a dropped end leaves no line either.
    EXPECT_EQ(linesWith("Vec2("), 0);
    frames(60);
    // Without this the next began would start another hold and its end would be dropped as well.
    probe.holdOnBegan = 0;
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);
    EXPECT_EQ(probe.began.size(), 2u);
    EXPECT_EQ(probe.ended.size(), 1u);
}

TEST_F(FrameTest, ASecondFingerIsLeftAloneWhileTheFirstIsDown) {
    ProbeLayer& probe = runProbe();
    touch(TouchPhase::Began, 0, {100, 100});
    // A copy, taken before the second finger lands, so a change to the layer's own point would
    // show in the comparison below.
    const Vec2 firstPoint = probe._touchPoint;
    touch(TouchPhase::Began, 1, {600, 900});
    touch(TouchPhase::Moved, 1, {610, 900});
    touch(TouchPhase::Ended, 1, {610, 900});
    EXPECT_EQ(probe.began, std::vector<int>{0});
    EXPECT_TRUE(probe.moved.empty());
    EXPECT_TRUE(probe.ended.empty());
    EXPECT_FLOAT_EQ(probe._touchPoint.x, firstPoint.x);
    EXPECT_FLOAT_EQ(probe._touchPoint.y, firstPoint.y);

    // The first finger goes on as before; once it is up, any finger may begin.
    touch(TouchPhase::Moved, 0, {120, 100});
    touch(TouchPhase::Ended, 0, {120, 100});
    EXPECT_EQ(probe.moved, std::vector<int>{0});
    EXPECT_EQ(probe.ended, std::vector<int>{0});
    touch(TouchPhase::Began, 1, {600, 900});
    EXPECT_EQ(probe.began, (std::vector<int>{0, 1}));
}

TEST_F(FrameTest, AFingerLiftedDuringAHoldDoesNotKeepTheLayerLocked) {
    ProbeLayer& probe = runProbe();
    probe.holdOnBegan = 0.5f;
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);  // dropped: the layer never hears that finger 0 is up
    frames(30);
    // Asserted first, so that a failure below means the layer is still locked to finger 0 and not
    // that the gate is still closed.
    ASSERT_TRUE(inputOn());
    probe.holdOnBegan = 0;
    touch(TouchPhase::Began, 1, {300, 300});
    EXPECT_EQ(probe.began, (std::vector<int>{0, 1}));
}

TEST_F(FrameTest, OwnListenerGateSwitchesOnlyThatListener) {
    ProbeLayer::config = {.registerDelay = 1.0f, .swallow = true, .ownListenerGate = true};
    ProbeLayer& probe = runProbe();
    probe.HoldTouchOFF(0.5f);
    // The dispatcher stays enabled during this hold; the touches below are stopped at the probe's
    // listener alone.
    EXPECT_TRUE(inputOn());
    touch(TouchPhase::Began, 0);
    touch(TouchPhase::Ended, 0);
    EXPECT_TRUE(probe.began.empty());
    frames(30);
    touch(TouchPhase::Began, 0);
    EXPECT_EQ(probe.began.size(), 1u);
}

TEST_F(FrameTest, BackKeyIsLoggedAndOtherKeysIgnored) {
    runProbe();
    engine::engine().dispatcher().queueKey(KeyCode::Menu);
    frames(1);
    EXPECT_EQ(linesWith("You pressed back button"), 0);
    engine::engine().dispatcher().queueKey(KeyCode::Back);
    frames(1);
    EXPECT_EQ(linesWith("log: You pressed back button"), 1);
}

// --- scene kit ---

class KitTest : public FrameTest {};

TEST_F(KitTest, AllOnesZOrderPutsTheSpriteBehindItsParent) {
    auto parent = Sprite::create("MS_leg.png");
    // The z-order argument 0xFFFFFFFF has all 32 bits set, which reads as -1 when taken as signed.
    // The two different scales show that x and y are not mixed up.
    auto behind = createSprite(parent.get(), "full-demo2.png", {10, 20}, 0xFFFFFFFFu, 0.5f, 2);
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->localZOrder(), -1);
    EXPECT_EQ(behind->parent(), parent.get());
    EXPECT_FLOAT_EQ(behind->position().y, 20);
    EXPECT_FLOAT_EQ(behind->scaleX(), 0.5f);
    EXPECT_FLOAT_EQ(behind->scaleY(), 2);
}

TEST_F(KitTest, TapEffectGrowsAndReturnsToTheScaleItHad) {
    ProbeLayer& layer = runProbe();
    auto button = createSprite(&layer, "MS_play-button.png", {100, 100}, 0, 1, 1);
    // The second round starts from the scale the first one left, so growth that did not fully
    // return would add up and show here.
    for (int tap = 0; tap < 2; ++tap) {
        TapEffect(button.get());
        frames(12);  // started between frames: the next frame is its first step
        EXPECT_NEAR(button->scale(), 1.1f, 1e-4);
        frames(12);
        EXPECT_NEAR(button->scale(), 1.0f, 1e-4);
        EXPECT_EQ(button->numberOfRunningActions(), 0);
    }
    // A node that does not rest at 1 must come back to its own 0.5, not to a fixed 1.
    button->setScale(0.5f);
    TapEffect(button.get());
    frames(24);
    EXPECT_NEAR(button->scale(), 0.5f, 1e-4);
}

TEST_F(KitTest, TapEffectLeavesAPulsingNodeAlone) {
    ProbeLayer& layer = runProbe();
    auto button = createSprite(&layer, "MS_play-button.png", {100, 100}, 0, 1, 1);
    ScaleEffect(button.get());
    TapEffect(button.get());
    // The pulse is the one action left. A second action on the same scale would compete with it,
    // and the tap could end on a scale caught in mid-pulse.
    EXPECT_EQ(button->numberOfRunningActions(), 1);
    frames(12);  // the pulse alone: on its way down to 0.9
    EXPECT_NEAR(button->scale(), 0.9f, 1e-4);
}

TEST_F(KitTest, ScaleEffectBringsAnyScaleIntoItsPulse) {
    ProbeLayer& layer = runProbe();
    auto node = createSprite(&layer, "MS_title.png", {100, 100}, 0, 0.5f, 0.5f);
    // From 0.5 the first step goes up to 0.9, not down from 1. A round is 12 frames to 0.9, 12 to
    // 1.0 and 6 of rest, 30 frames or 0.5 s, after which the next begins.
    ScaleEffect(node.get());
    frames(12);
    EXPECT_NEAR(node->scale(), 0.9f, 1e-4);
    frames(12);
    EXPECT_NEAR(node->scale(), 1.0f, 1e-4);
    frames(6);  // the rest
    EXPECT_NEAR(node->scale(), 1.0f, 1e-4);
    frames(12);
    EXPECT_NEAR(node->scale(), 0.9f, 1e-4);
}

TEST_F(KitTest, TwoBurstsAtOnePointLeaveTwoParticleNodes) {
    ProbeLayer& layer = runProbe();
    setParticle(&layer, {200, 300}, false);
    setParticle(&layer, {200, 300}, false);
    int particles = 0;
    for (const auto& child : layer.children()) {
        if (std::string(child->nodeClass()) == "Particles") {
            ++particles;
            EXPECT_EQ(child->localZOrder(), 1000);
            EXPECT_FLOAT_EQ(child->position().x, 200);
        }
    }
    EXPECT_EQ(particles, 2);
}

}  // namespace
