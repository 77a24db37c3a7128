// What the overlays do to the treatment scene (TreatmentCare): the chosen bandage on the
// finger, the tidy finished look after painting, the level button away for the balloon game.
#include "engine/actions/Action.h"
#include "engine/log/Log.h"
#include "scenekit/Globals.h"
#include "scenekit/StateCodes.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"

namespace {

void setScaleIfPresent(const engine::Handle<engine::Sprite>& sprite, float scale) {
    if (sprite) sprite->setScale(scale);
}

void setVisibleIfPresent(const std::vector<engine::Handle<engine::Sprite>>& list, size_t index,
                         bool visible) {
    if (index < list.size() && list[index]) list[index]->setVisible(visible);
}

}  // namespace

void PlayArea::dressBandage(int design) {
    if (_bandage) _bandage->setTexture(engine::format("Use_Bandage_%d.png", design));
    if (_panelHand) _panelHand->setScale(1.0f);

    // The fingers that were recentred when the last kato piece was delivered go back to their
    // zoom-in place.
    const FingerData& chosen = fingerData(SelectedLeg);
    if (!chosen.recentreWhenKatoDone || !_finger) return;
    _finger->runAction(
        engine::Spawn::create(engine::MoveTo::create(0.2f, chosen.zoomIn.at(_screenOffset)),
                              engine::ScaleTo::create(0.2f, 1.0f)));
}

void PlayArea::tidyUpAfterPainting() {
    for (const auto* sprite : {&_spreyPato, &_usePato, &_drugSpray, &_ring}) {
        setScaleIfPresent(*sprite, 0);
    }
    setVisibleIfPresent(_nails, static_cast<size_t>(SelectedLeg - 1), true);
    setVisibleIfPresent(_injuries, 0, false);
    if (_nailTip) _nailTip->setVisible(false);  // the nail shown again is the clipped one
    if (_bandage) _bandage->setVisible(false);
    if (_cream) _cream->setVisible(false);
    setVisibleIfPresent(_panelThumbs, 0, false);
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (shownAtEnd(stage)) setVisibleIfPresent(_panelThumbs, thumbOf(stage), false);
    }
    if (_finger) {
        _finger->runAction(
            engine::Spawn::create(engine::MoveTo::create(0.2f, {393, 375 - _screenOffset}),
                                  engine::ScaleTo::create(0.2f, 0.7f)));
    }
}

void PlayArea::hideLevelButton() {
    if (_levelButton) _levelButton->setPosition(kParkedFarAway, _levelButton->position().y);
}
