#include "popups/Paint_Popup.h"

#include <cmath>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "popups/BallonPop.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"
#include "scenekit/StateCodes.h"
#include "scenekit/TreatmentCare.h"

using engine::BlendFunc;
using engine::Vec2;
namespace blend = engine::blend;

namespace {

constexpr BlendFunc kPaintBlend{blend::kOne, blend::kOneMinusSrcAlpha};
constexpr BlendFunc kEraseBlend{blend::kZero, blend::kOneMinusSrcAlpha};
// Multiplies what is there by one minus the shape: white and opaque leaves a clear hole.
constexpr BlendFunc kHoleBlend{blend::kZero, blend::kOneMinusSrcColor};

struct Pencil {
    Vec2 position;
    uint8_t red, green, blue;
};
// Pencil k is entry k - 1 and shows "pencil_<k-1>.png".
constexpr std::array<Pencil, Paint_Popup::kPencilCount> kPencils{{
    {{175, 673}, 47, 41, 160},
    {{315, 673}, 215, 26, 101},
    {{455, 673}, 173, 177, 39},
    {{595, 673}, 146, 104, 213},
    {{175, 564}, 211, 162, 203},
    {{315, 564}, 68, 217, 149},
    {{455, 564}, 40, 163, 234},
    {{595, 564}, 234, 0, 0},
}};

struct ToolButton {
    const char* picture;
    Vec2 position;
};
// Button b is entry b - 1. The second button stands outside the screen.
constexpr std::array<ToolButton, 3> kToolButtons{{
    {"Color_erazer.png", {300, 244}},
    {"Color_right-button.png", {5390, 244}},
    {"Color_scissors-buttob.png", {490, 244}},
}};

constexpr float kMaskDelay = 1.0f;
constexpr float kBrushScale = 2.0f;
constexpr Vec2 kBrushParking{kParkedAway, kParkedAway};
// The scissors cut when their box meets this small square on the picture's edge.
constexpr engine::Rect kCutTarget{379, 414, 10, 10};
constexpr float kCutHold = 1.7f;
constexpr float kPictureFade = 1.5f;
constexpr float kCutStep = 0.5f;
constexpr Vec2 kCutStart{445, 243};
constexpr std::array<Vec2, 3> kCutPath{{{412, 430}, {354, 272}, {342, 432}}};

constexpr uint32_t kBehindParent = 0xFFFFFFFFu;  // z-order -1 through createSprite

}  // namespace

std::shared_ptr<engine::Layer> createPaintPopup() {
    return SceneFrame::create<Paint_Popup>();
}

bool Paint_Popup::init() {
    if (!SceneFrame::init()) return false;
    const bool landscape = isLandscape();
    const engine::Size design = engine::engine().director().winSize();
    const Vec2 centre{design.width / 2, design.height / 2};
    const Vec2 picturePosition = landscape ? Vec2{512, 269} : Vec2{384, 397};

    _colorPopup = createSprite(this, "Color_popup.png", centre, 0, 1, 1);
    _colorPopup->setName("colorPopup");
    _colorPato = createSprite(this, "Color_pato.png", picturePosition, 0, 1, 1);
    _colorPato->setName("colorPato");

    // The brush is never seen itself, only through its stamps.
    _brush = createSprite(this, "fire.png", centre, 0, 1, 1);
    _brush->setName("brush");
    _brush->setPosition(kBrushParking);
    _brush->setBlendFunc(kPaintBlend);
    _brush->setScale(kBrushScale);
    _brush->setLocalZOrder(-1);

    const int width = static_cast<int>(design.width);
    const int height = static_cast<int>(design.height);
    auto mask = engine::RenderTexture::create(width, height);
    mask->setName("maskTexture");
    mask->setPosition(centre);
    addChild(mask, 5);
    _maskTexture = mask;

    _colorPatoCopy =
        createSprite(this, "Color_pato copy.png", picturePosition, kBehindParent, 1, 1);
    _colorPatoCopy->setName("colorPatoCopy");
    _colorPatoCopy->setBlendFunc(kHoleBlend);

    // Added after the picture, so the paint draws above it and below the mask.
    auto paint = engine::RenderTexture::create(width, height);
    paint->setName("paintTexture");
    paint->setPosition(centre);
    addChild(paint);
    _paintTexture = paint;

    createPencils();
    createToolButtons();
    scheduleOnce([this] { setMask(); }, kMaskDelay, "setMask");
    return true;
}

namespace {

// The pencil in the hand is the one shown in its full colours; the others rest a shade darker,
// so a child sees which colour it will paint with before it paints.
void markChosenPencil(
    const std::array<engine::Handle<engine::Sprite>, Paint_Popup::kPencilCount + 1>& pencils,
    int chosen) {
    for (int k = 1; k <= Paint_Popup::kPencilCount; ++k) {
        if (!pencils[k]) continue;
        const uint8_t shade = k == chosen ? 255 : 150;
        pencils[k]->setColor({shade, shade, shade, 255});
    }
}

}  // namespace

void Paint_Popup::createPencils() {
    const engine::Size design = engine::engine().director().winSize();
    for (int k = 1; k <= kPencilCount; ++k) {
        const Pencil& pencil = kPencils[k - 1];
        _pencils[k] = createSprite(this, engine::format("pencil_%d.png", k - 1),
                                   {design.width / 2, design.height / 2}, 0, 1, 1);
        _pencils[k]->setName(engine::format("pencils[%d]", k));
        _pencils[k]->setLocalZOrder(10);
        _pencils[k]->setPosition(pencil.position);
        _red[k] = pencil.red;
        _green[k] = pencil.green;
        _blue[k] = pencil.blue;
    }
    _brush->setColor({kPencils[0].red, kPencils[0].green, kPencils[0].blue, 255});
    markChosenPencil(_pencils, 1);
}

void Paint_Popup::createToolButtons() {
    for (int b = 1; b <= 3; ++b) {
        const ToolButton& button = kToolButtons[b - 1];
        _toolButtons[b] = createSprite(this, button.picture, button.position, 10, 1, 1);
        _toolButtons[b]->setName(engine::format("toolButtons[%d]", b));
    }
}

void Paint_Popup::describeMembers(engine::MemberList& out) const {
    SceneFrame::describeMembers(out);
    out.push_back({"_paintMode", _paintMode});
}

// The mask is shown through the treatment layer's squeeze and the view shrink, so it is
// captured without them: the parent at scale 1 along both axes, the running scene at full
// height. (In portrait the parent's x scale is 1 already; in landscape its squeeze is in x.)
void Paint_Popup::setMask() {
    engine::Node* treatment = parent();
    engine::Node* scene = engine::engine().director().runningScene();
    if (!treatment || !scene || !_maskTexture || !_colorPatoCopy) return;

    const float _sxP = treatment->scaleX();
    const float _syP = treatment->scaleY();
    treatment->setScale(1, 1);
    const float _sy = scene->scaleY();
    scene->setScaleY(1);

    // drawNode leaves the mask's own node, and so its sprite, out of the capture.
    _maskTexture->begin();
    _maskTexture->drawNode(*treatment);
    _maskTexture->drawNode(*_colorPatoCopy);
    _maskTexture->end();

    treatment->setScale(_sxP, _syP);
    scene->setScaleY(_sy);
    engine::log("_syP==%f", _syP);
    engine::log("_sy==%f", _sy);
}

bool Paint_Popup::onTouchBegan(engine::Touch& touch) {
    lastPaintPoint_ = paintPointOf(touch);
    for (int k = 1; k <= kPencilCount; ++k) {
        if (touchHits(_pencils[k].get())) choosePencil(k);
    }
    for (int b = 1; b <= 3; ++b) {
        if (touchHits(_toolButtons[b].get())) chooseToolButton(b);
    }
    return true;
}

void Paint_Popup::choosePencil(int pencil) {
    TapItem();
    TapEffect(_pencils[pencil].get());
    markChosenPencil(_pencils, pencil);
    _paintMode = kBrush;
    if (!_brush) return;
    _brush->setBlendFunc(kPaintBlend);
    _brush->setColor({static_cast<uint8_t>(_red[pencil]), static_cast<uint8_t>(_green[pencil]),
                      static_cast<uint8_t>(_blue[pencil]), 255});
}

// The eraser paints with the brush (an erasing blend); the second button has a mode of its own
// that no move acts on; the scissors follow the finger.
Paint_Popup::PaintMode Paint_Popup::modeOfButton(int button) {
    switch (button) {
        case kEraser:
            return kBrush;
        case kSecondButton:
            return kSecondButtonMode;
        case kScissorsButton:
            return kScissorsHeld;
        default:
            return kNothing;
    }
}

void Paint_Popup::chooseToolButton(int button) {
    TapEffect(_toolButtons[button].get());
    _paintMode = modeOfButton(button);
    if (button == kEraser && _brush) _brush->setBlendFunc(kEraseBlend);
    if (button == kScissorsButton) {
        // One pair in the hand: a pair left from an earlier touch goes first.
        if (_scissors) _scissors->removeFromParent();
        _scissors = createSprite(this, "Color_scissors.png", _touchPoint, 50, 1, 1);
        _scissors->setName("scissors");
        _scissors->setAnchorPoint({0.5f, 0.2f});
    }
}

void Paint_Popup::onTouchMoved(engine::Touch& touch) {
    const Vec2 paintPoint = paintPointOf(touch);
    if (_paintMode == kBrush) {
        paintStroke(lastPaintPoint_, paintPoint);
    } else if (_paintMode == kScissorsHeld) {
        moveScissors();
    }
    lastPaintPoint_ = paintPoint;
}

// The paint texture is drawn inside the squeezed treatment layer, so its pixels are not the
// screen's: the touch is taken into the texture's own space to land under the finger.
Vec2 Paint_Popup::paintPointOf(const engine::Touch& touch) const {
    const Vec2 world = engine::engine().director().convertToGL(touch.locationInView());
    return _paintTexture ? _paintTexture->convertToNodeSpace(world) : world;
}

// One stamp per unit of distance from the new point back towards the last one, all in one
// pass into the paint texture, which the renderer sends as one batch.
void Paint_Popup::paintStroke(Vec2 from, Vec2 to) {
    if (!_paintTexture || !_brush) return;
    const Vec2 back{from.x - to.x, from.y - to.y};
    const float distance = std::hypot(back.x, back.y);
    _paintTexture->begin();
    for (int i = 0; i < distance; ++i) {
        const float t = static_cast<float>(i) / distance;
        const Vec2 pixel{to.x + back.x * t, to.y + back.y * t};
        // While drawing into the texture, world coordinates are its pixels.
        _brush->setPosition(convertToNodeSpace(pixel));
        _paintTexture->drawNode(*_brush);
    }
    _paintTexture->end();
}

void Paint_Popup::moveScissors() {
    if (!_scissors) return;
    _scissors->setPosition(_touchPoint);
    if (_scissors->boundingBox().intersectsRect(kCutTarget)) startCut();
}

void Paint_Popup::startCut() {
    _paintMode = kBrush;
    HoldTouchOFF(kCutHold);
    if (_colorPato) _colorPato->runAction(engine::FadeOut::create(kPictureFade));
    if (_paintTexture) _paintTexture->clear({0, 0, 0, 0});
    _scissors->setPosition(kCutStart);
    _scissors->runAction(engine::Sequence::create(engine::MoveTo::create(kCutStep, kCutPath[0]),
                                                  engine::MoveTo::create(kCutStep, kCutPath[1]),
                                                  engine::MoveTo::create(kCutStep, kCutPath[2]),
                                                  engine::RemoveSelf::create(),
                                                  engine::CallFunc::create([this] { finish(); })));
}

void Paint_Popup::onTouchEnded(engine::Touch&) {
    if (_paintMode != kScissorsHeld) return;
    _paintMode = kBrush;
    if (_scissors) _scissors->removeFromParent();
}

void Paint_Popup::finish() {
    if (auto* treatment = dynamic_cast<TreatmentCare*>(parent())) {
        treatment->tidyUpAfterPainting();
        if (auto game = SceneFrame::create<BallonPop>()) parent()->addChild(game, 50);
        treatment->hideLevelButton();
    }
    removeFromParent();
}
