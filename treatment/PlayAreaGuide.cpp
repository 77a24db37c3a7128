// Guidance without words: the panel's pages, the pulsing thumb of the next tool, the hint
// picture, the pointing hands, the monsters' eye flashes and the host's view-scale check.
#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "scenekit/BridgeClass.h"
#include "scenekit/SceneKit.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

constexpr int kLastThumb = 13;

struct Page {
    int firstShown, lastShown;    // thumbs this page shows
    int firstHidden, lastHidden;  // thumbs of the page before it
};
// Pages 2 to 4 as a page turn changes them.
constexpr Page kPages[] = {{5, 8, 1, 4}, {9, 10, 5, 8}, {11, 12, 9, 10}};

}  // namespace

std::string PlayArea::gameClassName() const {
    return fingerData(fingerNumber()).className;
}

int PlayArea::phaseMarker() const {
    return _panelThumbs.empty() ? kPhaseStart : _panelThumbs[0]->tag();
}

void PlayArea::setPhaseMarker(int marker) {
    if (!_panelThumbs.empty()) _panelThumbs[0]->setTag(marker);
}

PlayArea::SpriteHandle PlayArea::currentThumb() const {
    const int index = _stage + 1;
    if (index < 1 || index > kLastThumb || static_cast<size_t>(index) >= _panelThumbs.size()) {
        return nullptr;
    }
    return _panelThumbs[static_cast<size_t>(index)];
}

void PlayArea::pulseCurrentThumb() {
    if (SpriteHandle thumb = currentThumb()) ScaleEffect(thumb.get());
}

void PlayArea::setHint(int hidden) {
    if (_hint) _hint->setRotation(hidden != 0 ? 180 : 0);
}

void PlayArea::showPageOne() {
    for (const auto& germ : {_germ1, _germ2, _germ3}) germ->setVisible(true);
    for (size_t i = 0; i <= 4; ++i) _panelThumbs[i]->runAction(ScaleTo::create(0.1f, 1));
    if (finger().pulseOnPageOne) pulseCurrentThumb();
}

void PlayArea::turnPage(int page) {
    TapItem();
    _panelHand->setScale(0);
    if (page == 2) setPhaseMarker(kPhasePageTwo);
    const Page& turn = kPages[page - 2];
    for (int i = turn.firstHidden; i <= turn.lastHidden; ++i) _panelThumbs[size_t(i)]->setScale(0);
    for (int i = turn.firstShown; i <= turn.lastShown; ++i) _panelThumbs[size_t(i)]->setScale(1);
    pulseCurrentThumb();
}

void PlayArea::showMonsterHands(bool shown) {
    for (const auto& hand : {_monsterHand1, _monsterHand2}) hand->setScale(shown ? 1 : 0);
}

void PlayArea::showKatoHands(bool shown) {
    for (const auto& hand : {_katoHand1, _katoHand2}) hand->setScale(shown ? 1 : 0);
}

// Monster 1 flashes at irregular times, 1 to 2 s after each call; monster 2 on a steady beat.
// The sequences are never stopped, so several are under way at once.
void PlayArea::MonsterEbAnimation() {
    const double u =
        static_cast<double>(static_cast<float>(engine::engine().random().next())) / 4294967295.0;
    const float d1 = static_cast<float>(1.0 + u);
    if (_monsterEb1) flashEyes(*_monsterEb1, d1);
    if (_monsterEb2) flashEyes(*_monsterEb2, 1.0f);
}

void PlayArea::ScaleView() {
    BridgeClass::ScaleMyView();
}
