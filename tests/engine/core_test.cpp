// The engine's timing and scene-graph rules, on the virtual clock with no renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Sprite.h"
#include "tests/engine/RecordingRenderer.h"
#include "tests/support/FreshRuntime.h"

using namespace engine;

namespace {

// One frame of the virtual clock. The tests write times as whole counts of it: 30 frames are half
// a second, 60 a second.
constexpr double kDt = 1.0 / 60.0;

// Gives each test a scene that is already running, so a node added to it gets its timers and
// actions stepped at once.
class CoreTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        events().setSink([this](const std::string& line) { lines.push_back(line); });
        scene = Scene::create();
        engine::engine().director().runWithScene(scene);
    }
    // Steps the engine by a fixed frame time instead of the real clock, so a test gives the same
    // result however slowly it runs.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::engine().stepFrame(kDt);
    }
    // Without a parent the node goes straight into the scene. The returned pointer is an owner
    // besides the parent, so a test that waits for the node to be destroyed must reset it first.
    // The 10 x 10 size gives the node a box of its own.
    std::shared_ptr<Node> addNode(Node* parent = nullptr) {
        auto n = Node::create();
        n->setContentSize({10, 10});
        (parent ? parent : scene.get())->addChild(n);
        return n;
    }

    std::shared_ptr<Scene> scene;
    std::vector<std::string> lines;
};

// At 50 fps the float frame times add up to just under a whole second, at 60 and 30 just over:
// a timer and a delay of a whole number of frames must fire on that frame at every rate.
TEST(FrameRates, TimersAndDelaysFireOnTheFrameTheirTimeIsReached) {
    struct Case {
        double fps;
        float seconds;
        uint64_t frame;
    };
    // The expected frame is the rate times the seconds, as 50 * 0.1 = 5.
    for (Case c :
         {Case{60, 2.0f, 120}, Case{50, 1.0f, 50}, Case{50, 0.1f, 5}, Case{30, 1.0f, 30}}) {
        // A new engine for each case starts the frame count again, so frame() can be compared with
        // the case's own count of steps.
        installEngine(std::make_unique<Engine>());
        auto root = Scene::create();
        engine::engine().director().runWithScene(root);
        auto n = Node::create();
        root->addChild(n);
        // Zero can stand for "not yet", because frame() already reads 1 during the first step.
        uint64_t firedAt = 0, calledAt = 0;
        int repeats = 0;
        n->scheduleOnce([&] { firedAt = engine::engine().frame(); }, c.seconds, "once");
        n->schedule([&] { ++repeats; }, c.seconds, "again");
        n->runAction(Sequence::create(DelayTime::create(c.seconds), CallFunc::create([&] {
                                          calledAt = engine::engine().frame();
                                      })));
        auto run = [&](uint64_t count) {
            for (uint64_t f = 0; f < count; ++f) engine::engine().stepFrame(1.0 / c.fps);
        };
        const std::string what = std::to_string(c.fps) + " fps, " + std::to_string(c.seconds);
        // Stops one frame short to catch a timer that fires early; the single step after it
        // catches one that fires late.
        run(c.frame - 1);
        EXPECT_EQ(firedAt, 0u) << what;
        run(1);
        EXPECT_EQ(firedAt, c.frame) << what;
        EXPECT_EQ(calledAt, c.frame) << what;
        // Ten intervals later a repeating timer has kept its pace, neither drifting nor doubling.
        run(10 * c.frame);
        // One firing at c.frame and ten more in the ten intervals after it. For 0.1 s at 50 fps
        // that is 55 frames in all, with a firing every 5.
        EXPECT_EQ(repeats, 11) << what;
    }
    // The callbacks of the last case refer to locals of the loop that are gone by now, so its
    // engine must not be stepped again.
    installEngine(std::make_unique<Engine>());
}

TEST_F(CoreTest, RepeatingTimersFireInScheduleOrderAndStopWithTheirNode) {
    auto a = addNode();
    auto b = addNode();
    std::vector<char> order;
    // The node added second is scheduled first, so the expected order can only come from the
    // scheduling, not from the place in the tree. Both use the key "t": a key belongs to its node,
    // and neither timer replaces the other.
    b->schedule([&] { order.push_back('b'); }, 0.5f, "t");
    a->schedule([&] { order.push_back('a'); }, 0.5f, "t");
    frames(60);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a', 'b', 'a'}));
    b->removeFromParent();
    // Half a second brings one more round, in which only the node still in the tree fires: four
    // entries become five.
    frames(30);
    EXPECT_EQ(order.back(), 'a');
    EXPECT_EQ(order.size(), 5u);
}

// 0.05 s is a frame and a half at 30 fps: the time past each firing counts towards the next, so
// the timer fires in two frames of every three, 20 times a second, never twice in one frame.
TEST(FrameRates, ARepeatingTimerBetweenFramesKeepsItsRate) {
    installEngine(std::make_unique<Engine>());
    auto root = Scene::create();
    engine::engine().director().runWithScene(root);
    std::vector<uint64_t> firedAt;
    root->schedule([&] { firedAt.push_back(engine::engine().frame()); }, 0.05f, "tick");
    for (int f = 0; f < 30; ++f) engine::engine().stepFrame(1.0 / 30);
    EXPECT_EQ(firedAt.size(), 20u);
    // Frame 2 ends at 0.067 s, 0.017 s past the first firing. With that carried over, frame 3
    // reaches the second at 0.1 s with nothing left, so frame 4 is skipped and the pattern starts
    // again.
    EXPECT_EQ(std::vector<uint64_t>(firedAt.begin(), firedAt.begin() + 4),
              (std::vector<uint64_t>{2, 3, 5, 6}));
    installEngine(std::make_unique<Engine>());
}

TEST_F(CoreTest, RescheduleUnderTheSameKeyRestartsTheTime) {
    auto n = addNode();
    int fired = 0;
    n->scheduleOnce([&] { ++fired; }, 1.5f, "EnableTouch");
    frames(12);  // 0.2 s later a shorter hold replaces the longer one
    n->unschedule("EnableTouch");
    n->scheduleOnce([&] { ++fired; }, 0.5f, "EnableTouch");
    // Counted from the second call, 29 frames are 0.48 s, just short of the new 0.5 s. The 12
    // frames before it must not count.
    frames(29);
    EXPECT_EQ(fired, 0);
    frames(1);  // 0.7 s after the first call
    EXPECT_EQ(fired, 1);
    // Runs on to 2.7 s, past the 1.5 s at which the replaced timer was due. A count still at 1
    // shows that the old timer is gone and that the new one does not repeat.
    frames(120);
    EXPECT_EQ(fired, 1);
}

// Starting an action does not move the node; the next step does, by a full frame's share. 12 units
// in 0.2 s, which is 12 frames, make 1 unit a frame, and the action leaves the list in the frame
// it ends.
TEST_F(CoreTest, ActionRunDuringAFrameTakesItsFirstStepInTheNext) {
    auto n = addNode();
    n->runAction(MoveTo::create(0.2f, {12, 0}));
    EXPECT_EQ(n->position().x, 0);
    frames(1);
    EXPECT_NEAR(n->position().x, 1.0f, 1e-4);
    frames(11);
    EXPECT_FLOAT_EQ(n->position().x, 12);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
}

// The call has no duration, so it must not cost a frame of its own: a delay of 60 frames calls at
// frame 60, not 61.
TEST_F(CoreTest, CallFunctionAtTheEndOfASequenceRunsInTheStepTheDelayEnds) {
    auto n = addNode();
    uint64_t calledAt = 0;
    n->runAction(Sequence::create(DelayTime::create(1.0f),
                                  CallFunc::create([&] { calledAt = engine::engine().frame(); })));
    frames(60);
    EXPECT_EQ(calledAt, 60u);
}

TEST_F(CoreTest, SequenceCarriesLeftoverTimeToTheNextElement) {
    auto n = addNode();
    // 0.26 s ends 0.4 of a frame into frame 16: the move (600 units a second) gets the rest of
    // that frame, 4 units, and a full frame's 10 units in each one after.
    n->runAction(Sequence::create(DelayTime::create(0.26f), MoveBy::create(1.0f, {600, 0})));
    // After 15 frames, 0.25 s, the delay still has 0.01 s to go, so the move has not begun.
    frames(15);
    EXPECT_EQ(n->position().x, 0.0f);
    frames(1);
    EXPECT_NEAR(n->position().x, 4.0f, 0.05f);
    frames(1);
    EXPECT_NEAR(n->position().x, 14.0f, 0.05f);
}

// An endless action would keep the rest of a sequence from being reached. Here it is passed over:
// the call after it runs in frame 6, the step in which the 0.1 s scaling ends.
TEST_F(CoreTest, RepeatForeverInsideASequenceCountsAsZeroDuration) {
    auto n = addNode();
    bool after = false;
    n->runAction(Sequence::create(ScaleTo::create(0.1f, 2.0f),
                                  RepeatForever::create(Sequence::create(
                                      RotateTo::create(0.2f, -5.0f), RotateTo::create(0.2f, 5.0f))),
                                  CallFunc::create([&] { after = true; })));
    frames(6);
    EXPECT_TRUE(after);
    EXPECT_FLOAT_EQ(n->scale(), 2.0f);
    // Half a second more would show the rotation if the endless part were still running somewhere.
    // The angle stays 0 and no action is left.
    frames(30);
    EXPECT_FLOAT_EQ(n->rotation(), 0.0f);
    EXPECT_EQ(n->numberOfRunningActions(), 0);
}

TEST_F(CoreTest, RepeatNTimesAndForever) {
    auto n = addNode();
    n->runAction(Repeat::create(MoveBy::create(0.1f, {1, 0}), 3));
    // Three moves of 0.1 s need only 18 frames; the other 42 show that there is no fourth. Each
    // move adds to the position the last one left, so x ends at 3.
    frames(60);
    EXPECT_FLOAT_EQ(n->position().x, 3);
    auto m = addNode();
    int calls = 0;
    m->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; }))));
    // Two seconds hold four rounds of 0.5 s, the fourth ending on the last frame. The action still
    // counts as running, as it has no end.
    frames(120);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(m->numberOfRunningActions(), 1);
}

TEST_F(CoreTest, RotateToTurnsTheShortWay) {
    struct Case {
        float from, to, halfway;
    };
    // From 0 to 355 the short way is 5 degrees back, so halfway is -2.5. From 350 to 10 it is 20
    // degrees forward, and halfway reads 360 and not 0: the angle is not wrapped while it turns.
    for (Case c : {Case{0, 355, -2.5f}, Case{350, 10, 360}, Case{10, -10, 0}, Case{0, 90, 45}}) {
        auto n = addNode();
        n->setRotation(c.from);
        n->runAction(RotateTo::create(1.0f, c.to));
        frames(30);
        EXPECT_NEAR(n->rotation(), c.halfway, 0.01f) << c.from << " -> " << c.to;
    }
}

TEST_F(CoreTest, AbsoluteActionsReadTheirStartWhenTheyStartAndFadesFromCurrent) {
    auto n = addNode();
    n->setOpacity(254);
    n->runAction(FadeIn::create(1.0f));
    frames(60);
    EXPECT_EQ(n->opacity(), 255);
    n->setOpacity(100);
    n->runAction(Sequence::create(DelayTime::create(0.5f), FadeOut::create(0.5f)));
    n->setOpacity(200);  // the fade starts from what it finds after the delay
    // 30 frames of delay and 15 of the 30 fade frames: half of 200 is 100. Had the fade read its
    // start when it was created, at opacity 100, the result would be about 50. The tolerance of 1
    // leaves room for rounding to a byte.
    frames(45);
    EXPECT_NEAR(n->opacity(), 100, 1);
}

TEST_F(CoreTest, OpacityArithmeticWrapsLikeAByte) {
    auto n = addNode();
    n->setOpacity(3);
    // The subtraction is done in int and gives -2; the cast brings it back into a byte as 256 - 2
    // = 254. The setter must store that as it is, without clamping it to 0.
    n->setOpacity(static_cast<uint8_t>(n->opacity() - 5));
    EXPECT_EQ(n->opacity(), 254);
}

TEST_F(CoreTest, AFadedParentLeavesItsChildrenOpaque) {
    auto picture = std::make_shared<Texture>("white", 1, 1, std::vector<uint8_t>(4, 255));
    auto parent = Sprite::createWithTexture(picture);
    auto child = Sprite::createWithTexture(picture);
    parent->addChild(child);
    scene->addChild(parent);
    parent->runAction(FadeTo::create(0.5f, 0));
    // The fade takes 30 frames; one more leaves it surely finished.
    frames(31);
    EXPECT_EQ(parent->opacity(), 0);
    EXPECT_EQ(child->opacity(), 255);
    RecordingRenderer recorder;
    DrawContext ctx{&recorder, nullptr};
    scene->visit(ctx, Transform{});
    // Both sprites use one texture, so their quads may share a batch. Putting all quads in one
    // list makes the checks independent of the batching.
    std::vector<Quad> quads;
    for (const auto& batch : recorder.batches)
        quads.insert(quads.end(), batch.quads.begin(), batch.quads.end());
    // A fully transparent parent is still handed to the renderer, so two quads are expected, the
    // parent's before that of its child at z 0.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].corners[0].color.a, 0) << "the parent";
    EXPECT_EQ(quads[1].corners[0].color.a, 255) << "the child";
    EXPECT_EQ(quads[1].corners[0].color.r, 255) << "the child";
}

// The picture each quad was drawn with, in draw order.
std::vector<const Texture*> picturesDrawn(const RecordingRenderer& recorder) {
    std::vector<const Texture*> drawn;
    // The texture is repeated once for each quad, so a batch of three quads counts as three
    // pictures drawn.
    for (const auto& batch : recorder.batches)
        drawn.insert(drawn.end(), batch.quads.size(), batch.texture);
    return drawn;
}

// 2 x 2 pixels of four bytes, all opaque white. Each call makes a separate texture, so a test can
// tell pictures apart by their pointers although they look the same.
std::shared_ptr<Texture> solidPicture(const char* name) {
    return std::make_shared<Texture>(name, 2, 2, std::vector<uint8_t>(16, 255));
}

TEST_F(CoreTest, ChildrenBelowZeroDrawBehindTheirParentsPictureTheRestInFront) {
    auto back = solidPicture("back"), own = solidPicture("own"), front = solidPicture("front");
    auto parent = Sprite::createWithTexture(own);
    // Added in the opposite order to the one expected, so that only the z values can put the back
    // picture first.
    parent->addChild(Sprite::createWithTexture(front), 0);
    parent->addChild(Sprite::createWithTexture(back), -1);
    scene->addChild(parent);
    RecordingRenderer recorder;
    DrawContext ctx{&recorder, nullptr};
    scene->visit(ctx, Transform{});
    EXPECT_EQ(picturesDrawn(recorder),
              (std::vector<const Texture*>{back.get(), own.get(), front.get()}));
}

TEST_F(CoreTest, AHiddenNodeHidesItsChildrenToo) {
    auto parent = Sprite::createWithTexture(solidPicture("parent"));
    parent->addChild(Sprite::createWithTexture(solidPicture("child")));
    scene->addChild(parent);
    parent->setVisible(false);
    RecordingRenderer recorder;
    DrawContext ctx{&recorder, nullptr};
    scene->visit(ctx, Transform{});
    EXPECT_TRUE(recorder.batches.empty());
}

// A render texture draws a branch with its world transform and leaves itself out, so a capture
// of the layer it stands in never holds an older capture of its own.
TEST_F(CoreTest, ARenderTextureCapturesABranchWithoutItself) {
    auto layer = addNode();
    layer->setPosition(10, 0);
    auto picture = solidPicture("picture");
    auto sprite = Sprite::createWithTexture(picture);
    sprite->setPosition(5, 5);
    layer->addChild(sprite);
    auto capture = RenderTexture::create(32, 32);
    capture->setPosition(6, 16);  // its own picture covers the whole target
    layer->addChild(capture);
    RecordingRenderer recorder;
    // The capture draws through the engine's renderer, so the recorder has to be installed before
    // begin().
    engine::engine().setRenderer(&recorder);
    // Twice: an empty capture draws nothing anyway, so only the second shows it is left out.
    for (int pass = 0; pass < 2; ++pass) {
        recorder.batches.clear();
        capture->begin();
        capture->drawNode(*layer);
        capture->end();
    }
    // The recorder is a local of this test, and the engine must not keep a pointer to it after the
    // test ends.
    engine::engine().setRenderer(nullptr);
    ASSERT_EQ(picturesDrawn(recorder), (std::vector<const Texture*>{picture.get()}));
    EXPECT_FLOAT_EQ(recorder.batches[0].quads[0].corners[0].x, 14);  // 10 + 5 - half of 2
    // The layer adds nothing in y: 0 + 5 - 1 = 4.
    EXPECT_FLOAT_EQ(recorder.batches[0].quads[0].corners[0].y, 4);
}

TEST_F(CoreTest, RemoveSelfDetachesAtOnceAndLaterInstantsStillRun) {
    auto n = addNode();
    Handle<Node> handle(n);
    bool called = false;
    bool handleNullInCallback = false;
    n->runAction(
        Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), CallFunc::create([&] {
                             called = true;
                             handleNullInCallback = !handle;
                         })));
    // Gives up the test's own reference. While it was held, the node could not be destroyed and
    // the weak pointer checked at the end would not expire.
    n.reset();
    // The delay ends in frame 6, and the removal and the call both run in that same step. The
    // handle is already null in the call, although the sequence that belongs to the removed node
    // is still being carried out.
    frames(6);
    EXPECT_TRUE(called);
    EXPECT_TRUE(handleNullInCallback);
    EXPECT_TRUE(scene->children().empty());
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_TRUE(handle.weak().expired());
}

TEST_F(CoreTest, RemovingANodeStopsItsActionsAndTimersAndThoseOfItsChildren) {
    auto parent = addNode();
    auto child = addNode(parent.get());
    int ticks = 0;
    child->schedule([&] { ++ticks; }, 0.1f, "tick");
    child->runAction(MoveBy::create(10.0f, {100, 0}));
    Handle<Node> childHandle(child);
    child.reset();
    frames(6);
    EXPECT_EQ(ticks, 1);
    parent->removeFromParent();
    // The test still holds the parent, and the parent its child, so the child is alive here. A
    // handle follows whether its node is in the tree, not whether the object exists.
    EXPECT_FALSE(childHandle);
    frames(60);
    EXPECT_EQ(ticks, 1);
    // The move had about nine seconds left, so an empty list means it was dropped, not finished.
    EXPECT_EQ(engine::engine().actions().size(), 0u);
}

// Moving a branch to another parent: what ran on it stays stopped, but the whole branch is
// back in the tree, children included, and takes new actions and timers.
TEST_F(CoreTest, AReAddedNodeBringsItsChildrenBackWithIt) {
    auto parent = addNode();
    auto child = addNode(parent.get());
    Handle<Node> childHandle(child);
    parent->removeFromParent();
    EXPECT_FALSE(childHandle);
    addNode()->addChild(parent);
    EXPECT_TRUE(Handle<Node>(parent));
    // The handle was made before the removal and read as null after it; it finds its node again
    // once the branch is back.
    EXPECT_EQ(childHandle.get(), child.get());
    EXPECT_FALSE(child->isRemoved());
    int ticks = 0;
    // An interval of 0 fires once in every frame, hence 60 ticks in 60 frames.
    child->schedule([&] { ++ticks; }, 0, "tick");
    EXPECT_NE(child->runAction(MoveBy::create(1.0f, {60, 0})), nullptr);
    frames(60);
    EXPECT_EQ(ticks, 60);
    EXPECT_NEAR(child->position().x, 60, 1e-3);
}

TEST_F(CoreTest, ChildrenSortByZWithTiesInInsertionOrder) {
    auto a = addNode();
    auto b = addNode();
    auto c = addNode();
    // The order is changed after the nodes were added, and children() must show it without a frame
    // being run: -1, then the untouched 0, then 1.
    a->setLocalZOrder(1);
    c->setLocalZOrder(-1);
    const auto& kids = scene->children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0], c);
    EXPECT_EQ(kids[1], b);
    EXPECT_EQ(kids[2], a);
    EXPECT_EQ(a->tag(), -1);  // every tag starts at -1
    b->setTag(10);
    EXPECT_EQ(scene->getChildByTag(10), b.get());
}

TEST_F(CoreTest, BoundingBoxInParentSpaceAndPointConversion) {
    auto parent = addNode();
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    auto s = Node::create();
    s->setContentSize({20, 10});
    s->setAnchorPoint({0.5f, 0.5f});
    s->setPosition(10, 10);
    s->setScale(1.0f, 2.0f);
    parent->addChild(s);
    // The box is in the parent's space, so the parent's own scale and position leave it alone. The
    // height is 10 * 2 = 20, and centred on (10, 10) the box runs from 0 to 20 both ways.
    Rect box = s->boundingBox();
    EXPECT_FLOAT_EQ(box.minX(), 0);
    EXPECT_FLOAT_EQ(box.minY(), 0);
    EXPECT_FLOAT_EQ(box.size.width, 20);
    EXPECT_FLOAT_EQ(box.size.height, 20);
    // Scale first, then position: 100 + 2 * 10 = 120 and 50 + 2 * 10 = 70.
    Vec2 world = parent->convertToWorldSpace({10, 10});
    EXPECT_FLOAT_EQ(world.x, 120);
    EXPECT_FLOAT_EQ(world.y, 70);
    Vec2 back = parent->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);

    s->setRotation(90);  // a quarter turn swaps the box's sides
    box = s->boundingBox();
    EXPECT_NEAR(box.size.width, 20, 1e-4);
    EXPECT_NEAR(box.size.height, 20, 1e-4);
    // The 20 x 20 box above looks the same turned or not. Unscaled it is 20 x 10, so the swap
    // shows as 10 x 20.
    s->setScale(1.0f, 1.0f);
    box = s->boundingBox();
    EXPECT_NEAR(box.size.width, 10, 1e-4);
    EXPECT_NEAR(box.size.height, 20, 1e-4);
}

TEST_F(CoreTest, BoxesCountTheirEdgesButAZeroSizeBoxHoldsNothing) {
    Rect r{0, 0, 10, 10};
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_TRUE(r.containsPoint({0, 5}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    // Sharing a single corner point is enough to intersect.
    EXPECT_TRUE(r.intersectsRect({10, 10, 5, 5}));
    Rect empty{5, 5, 0, 10};
    EXPECT_FALSE(empty.containsPoint({5, 5}));
    EXPECT_FALSE(empty.intersectsRect(r));
    auto n = addNode();
    // A node scaled to nothing has a zero-size box, so it cannot be hit even at its own position.
    n->setScale(0);
    EXPECT_FALSE(n->boundingBox().containsPoint({0, 0}));
}

TEST_F(CoreTest, LayersScaleAboutTheirCentreWithTheirCornerAtThePosition) {
    engine::engine().director().setOpenGLView(engine::engine().director().createView("test"));
    // Set before the layer is made, since the expected values rest on this size: half of 1024 puts
    // the centre at 512, and scaling by 0.8 brings the edges to 921.6 and 102.4.
    engine::engine().director().openGLView()->setDesignResolutionSize(768, 1024);
    auto layer = Layer::create();
    scene->addChild(layer);
    layer->setScaleY(0.8f);
    Vec2 top = layer->convertToWorldSpace({384, 1024});
    EXPECT_NEAR(top.y, 512 + 512 * 0.8f, 1e-3);
    Vec2 bottom = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(bottom.y, 512 - 512 * 0.8f, 1e-3);
}

TEST_F(CoreTest, BackgroundPausesTimersAndActions) {
    auto n = addNode();
    int fired = 0;
    n->scheduleOnce([&] { ++fired; }, 0.5f, "t");
    n->runAction(MoveBy::create(1.0f, {60, 0}));
    frames(15);
    engine::engine().pause();
    // The engine is still stepped, but the paused second must count for nothing: 15 frames before
    // and 15 after it make up the timer's 0.5 s and half of the 60 units.
    frames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(n->position().x, 15, 0.01f);
    engine::engine().resume();
    frames(15);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(n->position().x, 30, 0.01f);
}

TEST_F(CoreTest, BlinkTogglesAndRestoresVisibility) {
    auto n = addNode();
    n->runAction(Blink::create(0.5f, 1));
    // One blink takes 30 frames, hidden in the first part and shown in the second. The last check
    // falls on the final frame, where the node must be left visible.
    frames(10);
    EXPECT_FALSE(n->isVisible());
    frames(10);
    EXPECT_TRUE(n->isVisible());
    frames(10);
    EXPECT_TRUE(n->isVisible());
}

TEST_F(CoreTest, SpawnEndsWithItsLongestPart) {
    auto n = addNode();
    bool done = false;
    n->runAction(
        Sequence::create(Spawn::create(MoveTo::create(0.2f, {10, 0}), ScaleTo::create(0.0f, 0.7f)),
                         CallFunc::create([&] { done = true; })));
    // The scaling has no duration and is complete after one step, but the call has to wait for the
    // move, which takes 12 frames.
    frames(1);
    EXPECT_FLOAT_EQ(n->scale(), 0.7f);
    EXPECT_FALSE(done);
    frames(11);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(n->position().x, 10);
}

TEST_F(CoreTest, FrameAnimationShowsEachPictureInTurn) {
    auto s = Sprite::create("a.png");
    scene->addChild(s);
    s->runAction(Animate::create({"b.png", "c.png"}, 0.2f));
    // The first step already replaces a.png with the first picture of the list; by frame 13, 0.217
    // s in, the second one is showing.
    frames(1);
    EXPECT_EQ(s->textureFile(), "b.png");
    frames(12);
    EXPECT_EQ(s->textureFile(), "c.png");
}

}  // namespace
