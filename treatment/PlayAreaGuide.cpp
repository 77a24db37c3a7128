// Guidance without words: the panel's pages, the pulsing thumb of the next tool, the hint
// picture, the pointing hands, the monsters' eye flashes and the host's view-scale check.
#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "scenekit/BridgeClass.h"
#include "scenekit/SceneKit.h"
#include "treatment/FingerData.h"
#include "treatment/PlayArea.h"
#include "treatment/ToolTable.h"
#include "treatment/TreatmentCodes.h"

using namespace engine;

namespace {

// Pages 2 to kPageCount turn when the page button is touched at the first stage on them while
// the phase marker is the one the page needs; a page may set a marker of its own as it turns.
struct PageTurn {
    int needs;
    int marks;  // 0: none
};
constexpr PageTurn kPageTurns[] = {
    {kPhaseStart, kPhasePageTwo},  // so page 2 turns once; the later pages turn on every touch
    {kPhaseXray, 0},
    {kPhaseBandaged, 0},
};
static_assert(std::size(kPageTurns) == kPageCount - 1, "one turn for every page after the first");

// A stage on no page whose thumb takes the place of the one before.
bool handsOver(int stage) {
    return stage + 1 < kStageCount && toolSpec(stage + 1).thumb.page == 0;
}

int firstStageOn(int page) {
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (toolSpec(stage).thumb.page == page) return stage;
    }
    return -1;
}

}  // namespace

size_t PlayArea::thumbOf(int stage) {
    return static_cast<size_t>(stage) + 1;
}

bool PlayArea::onPage(int stage, int page) {
    return toolSpec(stage).thumb.page == page;
}

bool PlayArea::shownAtEnd(int stage) {
    return (onPage(stage, kPageCount) && !handsOver(stage)) || onPage(stage, 0);
}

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
    if (_stage < 0 || _stage >= kStageCount || thumbOf(_stage) >= _panelThumbs.size()) {
        return nullptr;
    }
    return _panelThumbs[thumbOf(_stage)];
}

void PlayArea::pulseCurrentThumb() {
    if (SpriteHandle thumb = currentThumb()) ScaleEffect(thumb.get());
}

void PlayArea::setHint(int hidden) {
    if (_hint) _hint->setRotation(hidden != 0 ? 180 : 0);
}

void PlayArea::showPageOne() {
    for (const auto& germ : {_germ1, _germ2, _germ3}) germ->setVisible(true);
    _panelThumbs[0]->runAction(ScaleTo::create(0.1f, 1));
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (onPage(stage, 1)) _panelThumbs[thumbOf(stage)]->runAction(ScaleTo::create(0.1f, 1));
    }
    if (finger().pulseOnPageOne) pulseCurrentThumb();
}

void PlayArea::turnPageIfDue() {
    const int marker = phaseMarker();
    for (int page = 2; page <= kPageCount; ++page) {
        if (_stage == firstStageOn(page) && marker == kPageTurns[page - 2].needs) turnPage(page);
    }
}

void PlayArea::turnPage(int page) {
    TapItem();
    _panelHand->setScale(0);
    if (const int marks = kPageTurns[page - 2].marks; marks != 0) setPhaseMarker(marks);
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (onPage(stage, page - 1)) _panelThumbs[thumbOf(stage)]->setScale(0);
    }
    for (int stage = 0; stage < kStageCount; ++stage) {
        if (onPage(stage, page)) _panelThumbs[thumbOf(stage)]->setScale(1);
    }
    pulseCurrentThumb();
}

void PlayArea::handOverThumb(int stage) {
    if (!handsOver(stage) || thumbOf(stage + 1) >= _panelThumbs.size()) return;
    _panelThumbs[thumbOf(stage)]->setScale(0);
    _panelThumbs[thumbOf(stage + 1)]->setScale(1);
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
