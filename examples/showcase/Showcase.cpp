/*
 * Builds one scene of animated sprites, labels, a particle burst and a paintable canvas, then
 * reacts to touches and the back key. The application creates the view, fills a scene with the
 * layer and runs it. A touch either makes a burst or starts a stroke, which goes from the listener
 * through paintLine and paintAt into the render texture. The counters for strokes, bursts and dabs
 * are exposed through describeMembers, and the stroke counter also picks the paint colour.
 */
#include "examples/showcase/Showcase.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Label.h"
#include "engine/particles/ParticleSystem.h"

namespace showcase {

using namespace engine;

namespace {

constexpr float kDesignWidth = 768;
constexpr float kDesignHeight = 1024;
constexpr Vec2 kCanvasCentre{384, 230};
constexpr Size kCanvasSize{640, 280};

const Color4B kPaints[] = {{230, 60, 80, 255}, {60, 150, 230, 255}, {250, 190, 40, 255}};

// The second move is the exact reverse of the first, so each round ends where it began and the
// node does not wander off.
ActionPtr bobForever(Vec2 by, float seconds) {
    return RepeatForever::create(
        Sequence::create(MoveBy::create(seconds, by), MoveBy::create(seconds, by * -1.0f)));
}

// The first step grows from whatever scale the node has, so callers set it to `from` beforehand to
// make the first round match the later ones.
ActionPtr pulseForever(float from, float to, float seconds) {
    return RepeatForever::create(
        Sequence::create(ScaleTo::create(seconds, to), ScaleTo::create(seconds, from)));
}

}  // namespace

std::shared_ptr<ShowcaseLayer> ShowcaseLayer::create() {
    auto layer = std::make_shared<ShowcaseLayer>();
    return layer->init() ? layer : nullptr;
}

bool ShowcaseLayer::init() {
    if (!Layer::init()) return false;
    addBackground();
    addSprites();
    addTitle();
    addCanvas();
    burstAt({384, 620});
    // Input comes last, once the canvas and the brush that the handlers use exist.
    listenForInput();
    return true;
}

void ShowcaseLayer::describeMembers(MemberList& out) const {
    out.push_back({"_bursts", bursts_});
    out.push_back({"_strokes", strokes_});
    out.push_back({"_dabs", dabs_});
}

void ShowcaseLayer::addBackground() {
    auto background = Sprite::create("background.png");
    background->setName("background");
    background->setPosition(kDesignWidth / 2, kDesignHeight / 2);
    Size picture = background->contentSize();
    // Each axis is stretched by its own factor to fill the design area: a 384 by 1024 picture gets
    // 2 and 1. A picture without a size keeps its scale, which avoids dividing by zero.
    if (picture.width > 0 && picture.height > 0) {
        background->setScale(kDesignWidth / picture.width, kDesignHeight / picture.height);
    }
    addChild(background, -10);
}

void ShowcaseLayer::addSprites() {
    auto leg = Sprite::create("leg1.png");
    leg->setName("leg");
    leg->setPosition(250, 620);
    leg->setScale(0.3f);
    leg->runAction(pulseForever(0.3f, 0.34f, 0.8f));
    addChild(leg);

    auto cutter = Sprite::create("MS_nail-cutter.png");
    cutter->setName("cutter");
    cutter->setPosition(560, 700);
    cutter->setRotation(-20);
    // The rotation set above equals the end of the swing, so the loop has no jump.
    cutter->runAction(RepeatForever::create(
        Sequence::create(RotateTo::create(0.6f, 20), RotateTo::create(0.6f, -20))));
    addChild(cutter, 2);

    for (int i = 0; i < 3; ++i) {
        auto germ = Sprite::create("Germ_" + std::to_string(i + 1) + ".png");
        germ->setName("germs[" + std::to_string(i) + "]");
        // The three germs stand at x 470, 540 and 610. Their half-bobs last 0.4, 0.5 and 0.6 s, so
        // they move out of step.
        germ->setPosition(470 + 70 * i, 540);
        germ->setScale(1.4f);
        germ->runAction(bobForever({0, 24}, 0.4f + 0.1f * i));
        addChild(germ, 1);
    }
}

void ShowcaseLayer::addTitle() {
    auto title = Label::createWithSystemFont("Engine showcase", "Comfortaa-Bold.ttf", 64);
    title->setName("title");
    title->setTextColor({255, 255, 255, 255});
    title->enableShadow({40, 40, 90, 200}, {3, -3}, 2);
    title->setPosition(kDesignWidth / 2, 930);
    addChild(title, 5);

    auto hint = Label::createWithSystemFont("tap for a burst, paint on the canvas",
                                            "Comfortaa-Bold.ttf", 28);
    hint->setName("hint");
    hint->setTextColor({60, 60, 110, 255});
    hint->setPosition(kDesignWidth / 2, 860);
    hint->runAction(RepeatForever::create(
        Sequence::create(FadeTo::create(1.0f, 120), FadeTo::create(1.0f, 255))));
    addChild(hint, 5);
}

void ShowcaseLayer::addCanvas() {
    auto canvas = RenderTexture::create(static_cast<int>(kCanvasSize.width),
                                        static_cast<int>(kCanvasSize.height));
    canvas->setName("canvas");
    canvas->setPosition(kCanvasCentre);
    canvas->clear({1, 1, 1, 0.85f});
    addChild(canvas, 3);
    // Must be set before paintWave, because paintAt does nothing without a canvas. The brush has
    // to exist by then too, as paintAt uses it without a check.
    canvas_ = canvas;

    brush_ = Sprite::create("particle_puff.png");
    paintWave();
}

void ShowcaseLayer::paintWave() {
    auto wave = [&](int stroke, int i) {
        // With i from 0 to 60, x runs from 30 to 610 and leaves 30 units free on both sides of the
        // 640 wide canvas.
        float x = 30 + i * (kCanvasSize.width - 60) / 60;
        // The strokes are centred on y 100, 140 and 180 and swing by 60, so they stay between 40
        // and 240 on a canvas 280 high. The stroke * 2.1 term shifts their phases apart.
        float y =
            kCanvasSize.height / 2 + 60 * std::sin(i / 6.0f + stroke * 2.1f) + (stroke - 1) * 40;
        return Vec2{x, y};
    };
    for (int stroke = 0; stroke < 3; ++stroke) {
        for (int i = 1; i <= 60; ++i)
            paintLine(wave(stroke, i - 1), wave(stroke, i), kPaints[stroke]);
    }
}

void ShowcaseLayer::paintLine(Vec2 from, Vec2 to, Color4B colour) {
    constexpr float kSpacing = 4;
    // A segment of 20 units gets 5 dabs, at 1/5 to 5/5 of the way. The start is left out because
    // the previous segment or the first touch already painted it. The minimum of 1 lets a move
    // shorter than 4 units still paint its end point.
    int steps = std::max(1, static_cast<int>(from.distance(to) / kSpacing));
    for (int i = 1; i <= steps; ++i) {
        paintAt(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)), colour);
    }
}

void ShowcaseLayer::paintAt(Vec2 canvasPoint, Color4B colour) {
    if (!canvas_) return;
    brush_->setPosition(canvasPoint);
    brush_->setColor(colour);
    // Drawing between begin and end goes into the texture, where dabs build up; that is why one
    // brush can be moved and recoloured for each of them.
    canvas_->begin();
    canvas_->drawNode(*brush_);
    canvas_->end();
    ++dabs_;
}

bool ShowcaseLayer::isOnCanvas(Vec2 point) const {
    return canvas_ && canvas_->boundingBox().containsPoint(point);
}

void ShowcaseLayer::burstAt(Vec2 point) {
    auto burst = ParticleSystem::create("PhaseCompleteParticle.plist");
    burst->setName("burst");
    burst->setPosition(point);
    // The burst removes itself after 3 s, so repeated taps do not pile up nodes in the layer.
    burst->runAction(Sequence::create(DelayTime::create(3.0f), RemoveSelf::create()));
    addChild(burst, 10);
    ++bursts_;
    if (AudioEngine* audio = engine::engine().audio()) {
        audio->playEffect("particle 1.mp3", false, 1.0f, 0.0f, 1.0f);
    }
}

void ShowcaseLayer::listenForInput() {
    TouchListener touch;
    touch.onBegan = [this](Touch& t) {
        if (!isOnCanvas(t.location())) {
            burstAt(t.location());
            return false;
        }
        // The stroke's starting point has to be stored here, because onMoved draws from lastPaint_
        // to the new position.
        lastPaint_ = canvas_->convertToNodeSpace(t.location());
        // The colour follows the number of finished strokes, which onEnded raises, so it holds for
        // a whole stroke and then moves on. The divisor has to match the number of entries in
        // kPaints.
        paintAt(lastPaint_, kPaints[strokes_ % 3]);
        return true;
    };
    touch.onMoved = [this](Touch& t) {
        if (!canvas_) return;
        Vec2 point = canvas_->convertToNodeSpace(t.location());
        paintLine(lastPaint_, point, kPaints[strokes_ % 3]);
        lastPaint_ = point;
    };
    touch.onEnded = [this](Touch&) { ++strokes_; };
    engine::engine().dispatcher().addTouchListener(std::move(touch), this);

    KeyboardListener keys;
    keys.onKeyReleased = [](KeyCode key) {
        if (key != KeyCode::Back) return;
        log("You pressed back button");
        engine::engine().endAndExit(0);
    };
    engine::engine().dispatcher().addKeyboardListener(std::move(keys), this);
}

bool ShowcaseApp::applicationDidFinishLaunching() {
    Director& director = engine::engine().director();
    auto view = director.createView("Showcase");
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight);
    director.setOpenGLView(view);
    auto scene = Scene::create();
    auto layer = ShowcaseLayer::create();
    // Without a layer, start-up fails before any scene is run.
    if (!layer) return false;
    scene->addChild(layer);
    director.runWithScene(scene);
    return true;
}

void ShowcaseApp::applicationDidEnterBackground() {
    if (AudioEngine* audio = engine::engine().audio()) audio->pauseAll();
}

void ShowcaseApp::applicationWillEnterForeground() {
    if (AudioEngine* audio = engine::engine().audio()) audio->resumeAll();
}

}  // namespace showcase
