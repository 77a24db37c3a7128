// The held tool: it follows the finger, its stage's contact test decides whether it is being
// applied where it must be, and the stage's work runs on every passing event until the stage
// finishes. Each stage's work and end are one row of kStages; the kinds of work and of
// finishing moves are the only branches, each written once.
#include "engine/actions/Action.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

// One passing event's work: the stage ends at the first (OneTouch), fades one picture into
// another by a step, or hits the germs under the tool's tip.
enum class Work { OneTouch, Fade, HitGerms };
enum class TargetEnd { RemoveNow, HideNowRemoveLater, RemoveLater };
enum class Burst { None, Now, Later };
// The tool's own finishing moves, at the place on the finger that the row names: the clipper's
// jaws close on the nail corner, the brush sweeps, the cotton wipes the blood, the tube smears.
enum class Finish { None, Clip, Sweep, Wipe, Smear };
enum class ToolExit { FlyBack, RemoveAtOnce };
enum class Pointer { None, NextThumb, PanelHand, MonsterHands, LastThumbIfPulsed };
enum class Popup { None, Bandages, Paint };

using P = StagePicture;

// Everything in which one stage's work and end differ from another's. Every stage ends in the
// same shape: the input hold, what happens to the target and the burst, what the stage leaves
// on the finger, how the tool leaves, the overlay it opens, and when the thumb comes back with
// the callback that moves the treatment on. The nudge for an idle child takes its path from the
// stage's thumb and target (Nudge.cpp), not from here.
struct StageRow {
    Work work = Work::OneTouch;
    StagePicture fading = P::None;
    StagePicture growing = P::None;
    uint8_t fadeBy = 0;
    // The growing picture's yellow follows the fade's own progress (the medicine coat), so it is
    // fully yellow exactly when the stage ends.
    bool tintsGrowing = false;

    float holdOff = -1;  // negative: no hold
    TargetEnd target = TargetEnd::RemoveNow;
    Burst burst = Burst::None;
    int marks = 0;  // the phase marker the stage sets as it ends; 0: none
    StagePicture shows = P::None;
    // Grown to the finger's own scale for it.
    StagePicture lays = P::None;
    float FingerData::*laidScale = nullptr;
    Finish finish = Finish::None;
    OffPoint FingerData::*finishAt = nullptr;
    ToolExit exit = ToolExit::FlyBack;
    Popup opens = Popup::None;
    float thumbDelay = 0;
    // In the thumb's callback: hidden, then the pointer to what comes next.
    StagePicture hidesLater = P::None;
    Pointer next = Pointer::None;
};

using T = TargetEnd;

// "Later" means in the callback that the thumb runs after its delay.
constexpr StageRow kStages[] = {
    {.holdOff = 1.0f,
     .finish = Finish::Clip,
     .finishAt = &FingerData::stage0ToolAt,
     .thumbDelay = 0.9f,
     .next = Pointer::NextThumb},
    {.work = Work::Fade,
     .fading = P::Wound,
     .growing = P::Water,
     .fadeBy = 5,
     .holdOff = 0.5f,
     .burst = Burst::Now,
     .thumbDelay = 0.2f,
     .next = Pointer::NextThumb},
    {.work = Work::Fade,
     .fading = P::Water,
     .fadeBy = 5,
     .holdOff = 0.5f,
     .burst = Burst::Now,
     .thumbDelay = 0.2f,
     .next = Pointer::NextThumb},
    {.work = Work::HitGerms,
     .holdOff = 0.5f,
     .burst = Burst::Now,
     .thumbDelay = 0.2f,
     .next = Pointer::PanelHand},
    {.holdOff = 1.5f,
     .target = T::RemoveLater,
     .burst = Burst::Later,
     .finish = Finish::Sweep,
     .finishAt = &FingerData::stage4ToolAt,
     .thumbDelay = 1.4f,
     .hidesLater = P::Grit,
     .next = Pointer::NextThumb},
    {.holdOff = 0.7f,
     .target = T::RemoveLater,
     .burst = Burst::Later,
     .finish = Finish::Wipe,
     .finishAt = &FingerData::stage5ToolAt,
     .thumbDelay = 0.7f,
     .hidesLater = P::Grit,
     .next = Pointer::NextThumb},
    {.work = Work::Fade,
     .fading = P::Ice,
     .fadeBy = 5,
     .holdOff = 0.5f,
     .burst = Burst::Now,
     .marks = kPhaseMonsters,
     .thumbDelay = 0.2f,
     .next = Pointer::MonsterHands},
    {},  // the x-ray is tapped, not dragged (PlayAreaTouchBegan.cpp)
    {.work = Work::Fade,
     .fading = P::Graze,
     .growing = P::DrugSpray,
     .fadeBy = 2,
     .tintsGrowing = true,
     .holdOff = 0.5f,
     .burst = Burst::Now,
     .thumbDelay = 0.2f,
     .next = Pointer::NextThumb},
    {.burst = Burst::Now,
     .marks = kPhaseBandaged,
     .shows = P::Bandage,
     .exit = ToolExit::RemoveAtOnce,
     .opens = Popup::Bandages},
    {.holdOff = 0.8f,
     .target = T::HideNowRemoveLater,
     .burst = Burst::Later,
     .lays = P::Cream,
     .laidScale = &FingerData::creamScale,
     .finish = Finish::Smear,
     .finishAt = &FingerData::stage10ToolAt,
     .thumbDelay = 0.8f,
     .next = Pointer::NextThumb},
    {.holdOff = 0.8f,
     .target = T::HideNowRemoveLater,
     .burst = Burst::Later,
     .lays = P::SprayPatch,
     .laidScale = &FingerData::spreyPatoScale,
     .exit = ToolExit::RemoveAtOnce,
     .next = Pointer::LastThumbIfPulsed},
    {.holdOff = 0.8f,
     .target = T::HideNowRemoveLater,
     .lays = P::PaintPatch,
     .laidScale = &FingerData::usePatoScale,
     .exit = ToolExit::RemoveAtOnce,
     .opens = Popup::Paint},
};
static_assert(std::size(kStages) == kStageCount, "one row for every stage");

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
    const StageRow& row = kStages[_stage];
    switch (row.work) {
        case Work::Fade: {
            const SpriteHandle fading = stagePicture(row.fading);
            const SpriteHandle growing = stagePicture(row.growing);
            const bool done = fadeStep(fading, growing, row.fadeBy);
            if (row.tintsGrowing && fading && growing) tintCoatByProgress(*growing, *fading);
            if (done) finishStage();
            return;
        }
        case Work::HitGerms:
            hitGerms();
            return;
        case Work::OneTouch:
            finishStage();
            return;
    }
}

PlayArea::SpriteHandle PlayArea::stagePicture(StagePicture which) const {
    const auto injury = [this](size_t i) { return i < _injuries.size() ? _injuries[i] : nullptr; };
    switch (which) {
        case P::Wound:
            return injury(1);
        case P::Water:
            return _water;
        case P::Grit:
            return injury(2);
        case P::Ice:
            return _iceInjury;
        case P::Graze:
            return _sprayInjury;
        case P::DrugSpray:
            return _drugSpray;
        case P::Bandage:
            return _bandage;
        case P::Cream:
            return _cream;
        case P::SprayPatch:
            return _spreyPato;
        case P::PaintPatch:
            return _usePato;
        case P::None:
            break;
    }
    return nullptr;
}

// Graded work in 8-bit steps: `fading` loses `amount` and `growing` gains it. When the faded
// picture has gone below 16 it is hidden, the grown one is made opaque, and the answer is true.
// (No step comes after that one: the stage's end lets go of the tool.)
bool PlayArea::fadeStep(const SpriteHandle& fading, const SpriteHandle& growing, uint8_t amount) {
    if (!fading) return false;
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
    const StageRow& row = kStages[stage];
    _toolActive = false;
    if (row.holdOff >= 0) HoldTouchOFF(row.holdOff);

    const Vec2 targetAt = _target ? _target->position() : Vec2{};
    if (row.target == TargetEnd::RemoveNow) removeTarget(_target);
    if (row.target == TargetEnd::HideNowRemoveLater && _target) _target->setVisible(false);
    if (row.burst == Burst::Now) setParticle(this, targetAt, false);
    leaveStageWork(stage);

    SpriteHandle thumb = currentThumb();
    std::vector<ActionPtr> exit = toolLastMoves(stage);
    if (row.exit == ToolExit::FlyBack && thumb)
        exit.push_back(MoveTo::create(0.2f, thumb->position()));
    exit.push_back(RemoveSelf::create());
    _tool->runAction(std::make_unique<Sequence>(std::move(exit)));
    if (row.opens == Popup::Bandages) addPopup(this, createBandedPopup());
    if (row.opens == Popup::Paint) addPopup(this, createPaintPopup());

    std::vector<ActionPtr> comeBack;
    if (row.thumbDelay > 0) comeBack.push_back(DelayTime::create(row.thumbDelay));
    comeBack.push_back(FadeTo::create(0, 255));
    comeBack.push_back(CallFunc::create([this, stage, target = _target, targetAt] {
        finishStageCallback(stage, target, targetAt);
    }));
    if (thumb) thumb->runAction(std::make_unique<Sequence>(std::move(comeBack)));
}

// What a finished stage leaves: its tool's stream stopped, the phase marker, and the pictures
// it puts on the finger.
void PlayArea::leaveStageWork(int stage) {
    const StageRow& row = kStages[stage];
    if (toolSpec(stage).particle && _particle) _particle->stopSystem();
    if (row.marks != 0) setPhaseMarker(row.marks);
    if (SpriteHandle shown = stagePicture(row.shows)) shown->setVisible(true);
    if (SpriteHandle laid = stagePicture(row.lays)) laid->setScale(finger().*row.laidScale);
}

// The tool's own finishing moves, at its stage's place on the finger, for the stages that have
// them; the tool is put at that place now.
std::vector<ActionPtr> PlayArea::toolLastMoves(int stage) {
    const StageRow& row = kStages[stage];
    const FingerData& f = finger();
    const float off = _screenOffset;
    std::vector<ActionPtr> exit;
    if (row.finish == Finish::None) return exit;
    _tool->setPosition((f.*row.finishAt).at(off));
    switch (row.finish) {
        case Finish::Clip:
            exit.push_back(DelayTime::create(0.5f));
            // the jaws close on the overgrown corner and carry it away
            exit.push_back(CallFunc::create([this, tool = _tool] {
                if (tool) tool->setTexture("UsedTool_1_2.png");
                _nailTip->setVisible(false);
            }));
            exit.push_back(DelayTime::create(0.2f));
            break;
        case Finish::Sweep:
            exit.push_back(DelayTime::create(0.2f));
            exit.push_back(Animate::create({std::begin(kDustSweep), std::end(kDustSweep)}, 0.2f));
            break;
        case Finish::Wipe:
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
            break;
        case Finish::Smear:
            exit.push_back(DelayTime::create(0.2f));
            exit.push_back(MoveTo::create(0.2f, f.stage10ToolMoveTo.at(off)));
            exit.push_back(DelayTime::create(0.2f));
            break;
        case Finish::None:
            break;
    }
    return exit;
}

// The callback of the thumb's return: the stage is over and the next one begins.
void PlayArea::finishStageCallback(int stage, const SpriteHandle& target, Vec2 targetAt) {
    const StageRow& row = kStages[stage];
    if (SpriteHandle hidden = stagePicture(row.hidesLater)) hidden->setVisible(false);
    if (row.burst == Burst::Later) setParticle(this, targetAt, false);
    if (row.target != TargetEnd::RemoveNow) removeTarget(target);
    setHint(1);
    _stage += 1;
    switch (row.next) {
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
    handOverThumb(stage);
}
