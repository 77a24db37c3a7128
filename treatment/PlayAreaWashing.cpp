// Washing and drying before the tools: the shower head's stream wets the drops it passes and
// every new drop takes some dust away; the napkin wipes the drops again, and its fifth wipe
// brings the next button. The collider that marks where the stream or the napkin meets the
// finger is removed when either ends, possibly in the middle of the visit over the drops, so
// each drop test first asks whether the collider is still there.
#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "scenekit/SceneKit.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"

using namespace engine;

namespace {

constexpr uint8_t kWet = 255;
constexpr uint8_t kDry = 0;
constexpr Vec2 kWashBurst{428, 272};

}  // namespace

Vec2 PlayArea::napkinHome() {
    return isLandscape() ? Vec2{874, 150} : Vec2{618, 150};
}

bool PlayArea::dropUnderCollider(const SpriteHandle& drop) const {
    if (!_collider) return false;
    const Vec2 inLayer = convertToNodeSpace(_finger->convertToWorldSpace(drop->position()));
    return _collider->boundingBox().containsPoint(inLayer);
}

void PlayArea::wash() {
    _shower->setPosition(_touchPoint);
    if (_collider) _collider->setPosition({_touchPoint.x, _touchPoint.y - 300});
    for (const auto& drop : _drops) {
        if (drop->opacity() != kDry || !dropUnderCollider(drop)) continue;
        drop->setOpacity(kWet);
        const int dust = static_cast<int>(static_cast<float>(_dust->opacity()) - 7.5f);
        _dust->setOpacity(static_cast<uint8_t>(dust < 0 ? 0 : dust));
        if (_dust->opacity() <= 10) endWashing();
    }
}

void PlayArea::endWashing() {
    for (const auto& drop : _drops) drop->setOpacity(kWet);
    if (auto* audio = engine::engine().audio()) audio->stopEffect(static_cast<int>(_showerSoundId));
    if (_particle) _particle->stopSystem();
    _dust->setVisible(false);
    setParticle(this, kWashBurst, false);
    _shower->setTag(0);
    _shower->setPosition(_returnPosition);
    _shower->runAction(MoveTo::create(0.1f, {_returnPosition.x, _returnPosition.y + 500}));
    if (_collider) _collider->removeFromParent();
    _napkin->runAction(
        Sequence::create(DelayTime::create(1.0f), MoveTo::create(0.2f, napkinHome())));
}

void PlayArea::dry() {
    _napkin->setPosition(_touchPoint);
    if (_collider) _collider->setPosition(_touchPoint);
    for (const auto& drop : _drops) {
        if (drop->opacity() != kWet || !dropUnderCollider(drop)) continue;
        drop->setOpacity(kDry);
        _wipeCount += 1;
        if (_wipeCount == 5) {
            _nextButton->setScale(1);
            ScaleEffect(_nextButton.get());
        }
        if (_wipeCount == static_cast<int32_t>(_drops.size())) endDrying();
    }
}

// Every drop has been wiped once by now, so all are dry.
void PlayArea::endDrying() {
    setParticle(this, kWashBurst, false);
    _napkin->setTag(0);
    _napkin->setPosition(_returnPosition);
    _napkin->runAction(MoveTo::create(0.1f, {_returnPosition.x + 500, _returnPosition.y}));
    if (_collider) _collider->removeFromParent();
    // (The button shows since the fifth wipe, its pulse running: a second pulse joins it.)
    if (finger().pulseNextAtDryingEnd) ScaleEffect(_nextButton.get());
}
