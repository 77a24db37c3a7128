// The held tool: it follows the finger, its stage's contact test decides whether it is being
// applied where it must be, and the stage's work runs on every passing event until the stage
// finishes. Every stage then ends in the same shape, told by one row of kStageEnds: the input
// hold, what happens to the target and the burst, how the tool leaves, and when the thumb
// comes back with the callback that moves the treatment on.
#include "engine/actions/Action.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

enum class TargetEnd { RemoveNow, HideNowRemoveLater, RemoveLater };
enum class Burst { None, Now, Later };
enum class ToolExit { FlyBack, RemoveAtOnce };
enum class Pointer { None, NextThumb, PanelHand, MonsterHands, LastThumbIfPulsed };

struct StageEnd {
    float holdOff;  // negative: no hold
    TargetEnd target;
    Burst burst;
    ToolExit exit;
    float thumbDelay;
    Pointer next;
};

// "Later" means in the callback that the thumb runs after its delay.
constexpr StageEnd kStageEnds[kStageCount] = {
    {1.0f, TargetEnd::RemoveNow, Burst::None, ToolExit::FlyBack, 0.9f, Pointer::NextThumb},
    {0.5f, TargetEnd::RemoveNow, Burst::Now, ToolExit::FlyBack, 0.2f, Pointer::NextThumb},
    {0.5f, TargetEnd::RemoveNow, Burst::Now, ToolExit::FlyBack, 0.2f, Pointer::NextThumb},
    {0.5f, TargetEnd::RemoveNow, Burst::Now, ToolExit::FlyBack, 0.2f, Pointer::PanelHand},
    {1.5f, TargetEnd::RemoveLater, Burst::Later, ToolExit::FlyBack, 1.4f, Pointer::NextThumb},
    {0.7f, TargetEnd::RemoveLater, Burst::Later, ToolExit::FlyBack, 0.7f, Pointer::NextThumb},
    {0.5f, TargetEnd::RemoveNow, Burst::Now, ToolExit::FlyBack, 0.2f, Pointer::MonsterHands},
    {},  // the x-ray is tapped, not dragged
    {0.5f, TargetEnd::RemoveNow, Burst::Now, ToolExit::FlyBack, 0.2f, Pointer::NextThumb},
    {-1, TargetEnd::RemoveNow, Burst::Now, ToolExit::RemoveAtOnce, 0, Pointer::None},
    {0.8f, TargetEnd::HideNowRemoveLater, Burst::Later, ToolExit::FlyBack, 0.8f,
     Pointer::NextThumb},
    {0.8f, TargetEnd::HideNowRemoveLater, Burst::Later, ToolExit::RemoveAtOnce, 0,
     Pointer::LastThumbIfPulsed},
    {0.8f, TargetEnd::HideNowRemoveLater, Burst::None, ToolExit::RemoveAtOnce, 0, Pointer::None},
};

const char* const kDustSweep[] = {"dustRemover_2.png", "dustRemover_3.png", "dustRemover_3.png",
                                  "dustRemover_2.png", "dustRemover_1.png"};

// The medicine coat's picture is a clear, pale glaze: its yellow comes from this tint, taken from
// the stage's own measure (how far the graze has faded towards the 16 that ends the stage), so
// that the coat is fully yellow exactly when the stage is done, and not a moment before.
void tintCoatByProgress(Sprite& coat, const Sprite& graze) {
    const float done =
        graze.isVisible() ? static_cast<float>(255 - graze.opacity()) / (255 - 16) : 1;
    const float q = done >= 1 ? 1 : done * done;
    coat.setColor(
        {255, static_cast<uint8_t>(255 - 41 * q), static_cast<uint8_t>(255 - 195 * q), 255});
}

void addPopup(Node* parent, std::shared_ptr<Layer> popup) {
    if (popup) parent->addChild(std::move(popup), 100);
}

}  // namespace

void PlayArea::onTouchMoved(Touch&) {
    if (_monsterPicked == 1 || _monsterPicked == 2) carryMonster();
    if (_katoPicked == 1 || _katoPicked == 2) carryKatoPiece();
    if (_shower->tag() == kInHand) wash();
    if (_napkin->tag() == kInHand) dry();
    dragTool();
}

void PlayArea::dragTool() {
    if (!_tool || !_toolActive) return;
    _tool->setPosition(_touchPoint);
    if (_stage < 0 || _stage >= kStageCount || !contactPasses()) return;
    workStage();
}

bool PlayArea::contactPasses() const {
    if (!_target) return false;
    switch (toolSpec(_stage).contact) {
        case ContactTest::Tip: {
            if (!_toolTip) return false;
            const Vec2 tip = convertToNodeSpace(_tool->convertToWorldSpace(_toolTip->position()));
            return _target->boundingBox().containsPoint(tip);
        }
        case ContactTest::Overlap:
            return _tool->boundingBox().intersectsRect(_target->boundingBox());
        case ContactTest::None:
            break;
    }
    return false;
}

void PlayArea::removeTarget(const SpriteHandle& target) {
    if (!target) return;
    target->stopAllActions();
    target->runAction(RemoveSelf::create());
}

// One passing event of the current stage.
void PlayArea::workStage() {
    switch (_stage) {
        case 1:
            if (fadeStep(_injuries[1], _water, 5)) finishStage();
            return;
        case 2:
            if (fadeStep(_water, nullptr, 5)) finishStage();
            return;
        case 3:
            hitGerms();
            return;
        case 6:
            if (fadeStep(_iceInjury, nullptr, 5)) {
                setPhaseMarker(kPhaseMonsters);
                finishStage();
            }
            return;
        case 8:
            if (fadeStep(_sprayInjury, _drugSpray, 2)) finishStage();
            if (_drugSpray && _sprayInjury) tintCoatByProgress(*_drugSpray, *_sprayInjury);
            return;
        default:
            finishStage();  // a one-touch stage
            return;
    }
}

// Graded work in 8-bit steps: `fading` loses `amount` and `growing` gains it. When the faded
// picture has gone below 16 it is hidden, the grown one is made opaque, and the answer is true.
bool PlayArea::fadeStep(const SpriteHandle& fading, const SpriteHandle& growing, uint8_t amount) {
    if (!fading || !fading->isVisible()) return false;
    fading->setOpacity(static_cast<uint8_t>(fading->opacity() - amount));
    if (growing) growing->setOpacity(static_cast<uint8_t>(growing->opacity() + amount));
    if (fading->opacity() >= 16) return false;
    if (growing) growing->setOpacity(255);
    fading->setVisible(false);
    return true;
}

void PlayArea::hitGerms() {
    const Vec2 tip = convertToNodeSpace(_tool->convertToWorldSpace(_toolTip->position()));
    const std::pair<SpriteHandle, const char*> germs[] = {
        {_germ1, "Germ_11.png"}, {_germ2, "Germ_22.png"}, {_germ3, "Germ_33.png"}};
    for (const auto& [germ, squashed] : germs) {
        if (!germ->boundingBox().containsPoint(tip) || !germ->isVisible() ||
            germ->tag() == kInHand) {
            continue;
        }
        germ->setTag(kInHand);
        germ->runAction(Sequence::create(CallFunc::create([germ = germ, squashed = squashed] {
                                             if (germ) germ->setTexture(squashed);
                                         }),
                                         DelayTime::create(0.1f), Hide::create()));
    }
    if (_germ1->tag() == kInHand && _germ2->tag() == kInHand && _germ3->tag() == kInHand)
        finishStage();
}

void PlayArea::finishStage() {
    const int stage = _stage;
    const StageEnd& end = kStageEnds[stage];
    _toolActive = false;
    if (end.holdOff >= 0) HoldTouchOFF(end.holdOff);

    const Vec2 targetAt = _target ? _target->position() : Vec2{};
    if (end.target == TargetEnd::RemoveNow) removeTarget(_target);
    if (end.target == TargetEnd::HideNowRemoveLater && _target) _target->setVisible(false);
    if (end.burst == Burst::Now) setParticle(this, targetAt, false);
    leaveStageWork(stage);

    SpriteHandle thumb = currentThumb();
    std::vector<ActionPtr> exit = toolLastMoves(stage);
    if (end.exit == ToolExit::FlyBack && thumb)
        exit.push_back(MoveTo::create(0.2f, thumb->position()));
    exit.push_back(RemoveSelf::create());
    _tool->runAction(std::make_unique<Sequence>(std::move(exit)));
    if (stage == 12) addPopup(this, createPaintPopup());

    std::vector<ActionPtr> comeBack;
    if (end.thumbDelay > 0) comeBack.push_back(DelayTime::create(end.thumbDelay));
    comeBack.push_back(FadeTo::create(0, 255));
    comeBack.push_back(CallFunc::create([this, stage, target = _target, targetAt] {
        finishStageCallback(stage, target, targetAt);
    }));
    if (thumb) thumb->runAction(std::make_unique<Sequence>(std::move(comeBack)));
}

// What a finished stage leaves on the finger, and the chooser that the bandage opens.
void PlayArea::leaveStageWork(int stage) {
    const FingerData& f = finger();
    if ((stage == 1 || stage == 2) && _particle) _particle->stopSystem();
    if (stage == 9) {
        _bandage->setVisible(true);
        addPopup(this, createBandedPopup());
        setPhaseMarker(kPhaseBandaged);
    }
    if (stage == 10) _cream->setScale(f.creamScale);
    if (stage == 11) _spreyPato->setScale(f.spreyPatoScale);
    if (stage == 12) _usePato->setScale(f.usePatoScale);
}

// The tool's own finishing animation, at a fixed place on the finger, for the stages that have
// one; the tool is put at that place now.
std::vector<ActionPtr> PlayArea::toolLastMoves(int stage) {
    const FingerData& f = finger();
    const float off = _screenOffset;
    std::vector<ActionPtr> exit;
    if (stage == 0) {
        _tool->setPosition(f.stage0ToolAt.at(off));
        exit.push_back(DelayTime::create(0.5f));
        // the jaws close on the overgrown corner and carry it away
        exit.push_back(CallFunc::create([this, tool = _tool] {
            if (tool) tool->setTexture("UsedTool_1_2.png");
            _nailTip->setVisible(false);
        }));
        exit.push_back(DelayTime::create(0.2f));
    } else if (stage == 4) {
        _tool->setPosition(f.stage4ToolAt.at(off));
        exit.push_back(DelayTime::create(0.2f));
        exit.push_back(Animate::create({std::begin(kDustSweep), std::end(kDustSweep)}, 0.2f));
    } else if (stage == 5) {
        _tool->setPosition(f.stage5ToolAt.at(off));
        exit.push_back(RotateTo::create(0.1f, 355));
        exit.push_back(RotateTo::create(0.1f, 5));
        exit.push_back(RotateTo::create(0.1f, 0));
        exit.push_back(CallFunc::create([this, tool = _tool] {
            if (tool) tool->setTexture("cottan blood.png");
            for (const auto& blood : {_blood1, _blood2, _blood3}) {
                blood->stopAllActions();
                blood->setVisible(false);
            }
        }));
        exit.push_back(DelayTime::create(0.2f));
    } else if (stage == 10) {
        _tool->setPosition(f.stage10ToolAt.at(off));
        exit.push_back(DelayTime::create(0.2f));
        exit.push_back(MoveTo::create(0.2f, f.stage10ToolMoveTo.at(off)));
        exit.push_back(DelayTime::create(0.2f));
    }
    return exit;
}

// The callback of the thumb's return: the stage is over and the next one begins.
void PlayArea::finishStageCallback(int stage, const SpriteHandle& target, Vec2 targetAt) {
    const StageEnd& end = kStageEnds[stage];
    if (stage == 4 || stage == 5) _injuries[2]->setVisible(false);
    if (end.burst == Burst::Later) setParticle(this, targetAt, false);
    if (end.target != TargetEnd::RemoveNow) removeTarget(target);
    setHint(1);
    _stage += 1;
    switch (end.next) {
        case Pointer::NextThumb:
            pulseCurrentThumb();
            break;
        case Pointer::LastThumbIfPulsed:
            if (finger().pulseLastThumb) pulseCurrentThumb();
            break;
        case Pointer::PanelHand:
            _panelHand->setScale(1);
            break;
        case Pointer::MonsterHands:
            showMonsterHands(true);
            break;
        case Pointer::None:
            break;
    }
    if (stage == 11) {
        _panelThumbs[12]->setScale(0);
        _panelThumbs[13]->setScale(1);
    }
}
