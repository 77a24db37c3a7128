// Carrying the germ monsters and then the kato pieces to the plate: the item follows the finger
// and is delivered the moment its box touches the plate's. Opacity 254 marks a delivered item.
#include "engine/actions/Action.h"
#include "scenekit/SceneKit.h"
#include "scenekit/StateCodes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

constexpr Vec2 kDeliveredPlace{1213, 645};

}  // namespace

void PlayArea::carryMonster() {
    const SpriteHandle& monster = _monsterPicked == 1 ? _monster1 : _monster2;
    const FingerData& f = finger();
    if (!deliverToPlate(monster, f.monsterGlide, f.monsterBurst, f.monsterPlateDelay,
                        f.monsterPlateReturn, &_monsterPicked)) {
        return;
    }
    if (_monster1->opacity() == kMarkedOpacity && _monster2->opacity() == kMarkedOpacity) {
        setPhaseMarker(kPhaseKato);
        showKatoHands(true);
    }
}

void PlayArea::carryKatoPiece() {
    const SpriteHandle& piece = _katoPicked == 1 ? _katoPiece1 : _katoPiece2;
    const FingerData& f = finger();
    if (!deliverToPlate(piece, 0, f.katoBurst, f.katoPlateDelay, f.katoPlateReturn, &_katoPicked)) {
        return;
    }
    if (_katoPiece1->opacity() != kMarkedOpacity || _katoPiece2->opacity() != kMarkedOpacity)
        return;
    if (f.recentreWhenKatoDone) {
        _finger->runAction(
            Spawn::create(MoveTo::create(0.2f, {252, 238}), ScaleTo::create(0.2f, 1.0f)));
    }
    pulseCurrentThumb();
    setPhaseMarker(kPhaseXray);
}

// Moves the carried item under the finger; true when it has just been delivered.
bool PlayArea::deliverToPlate(const SpriteHandle& item, float glide, Vec2 burst, float plateDelay,
                              float plateReturn, int32_t* picked) {
    item->setPosition(touchPointIn(*item->parent()));
    if (!item->boundingBox().intersectsRect(_plate->boundingBox())) return false;
    HoldTouchOFF(0.5f);
    item->setOpacity(kMarkedOpacity);
    item->setPosition(_plate->position());
    item->runAction(Sequence::create(MoveTo::create(glide, kDeliveredPlace),
                                     CallFunc::create([this, burst, picked] {
                                         setParticle(this, burst, false);
                                         *picked = 0;
                                     })));
    _plate->runAction(
        Sequence::create(DelayTime::create(plateDelay), MoveTo::create(plateReturn, kPlateParked)));
    return true;
}
