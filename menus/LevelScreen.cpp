#include "menus/LevelScreen.h"

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "menus/MainScreen.h"
#include "scenekit/BridgeClass.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"

using namespace engine;

namespace {

struct LegPlace {
    const char* picture;
    Vec2 position;
    // The run flag whose first entry asks for a rewarded advertisement, or null.
    const char* rewardFlag;
};

// By finger number; element 0 is unused. Fingers 3 and 4 share one flag.
constexpr LegPlace kLegs[] = {
    {"", {0, 0}, nullptr},
    {"LS_leg1.png", {230, 730}, nullptr},
    {"LS_leg2.png", {564, 730}, "Level2"},
    {"LS_leg3.png", {230, 270}, "Level3"},
    {"LS_leg4.png", {564, 270}, "Level3"},
};
static_assert(std::size(kLegs) == kFingerCount + 1, "one button for every finger");

void requestRewardOnce(const char* flag) {
    SettingsStore* settings = engine::engine().settings();
    // The flag is stored before the request goes out, so a later call with the same flag returns
    // here. Without a settings store nothing is remembered and each call asks again.
    if (settings && settings->getBool(flag)) return;
    log("Reward");
    if (settings) settings->setBool(flag, true);
    BridgeClass::ShowRewardAd();
}

// The sticker's centre from the card's top-right corner.
constexpr float kStickerInset = 44;

// One round takes 1.4 s: a rest of 1 s, then 0.2 s up to 1.1 and 0.2 s back to the normal size.
ActionPtr legPulse() {
    return RepeatForever::create(Sequence::create(
        DelayTime::create(1.0f), ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.2f, 1.0f)));
}

}  // namespace

bool LevelScreen::init() {
    if (!SceneFrame::init()) return false;
    const bool landscape = isLandscape();
    _background = createSprite(this, "LS_background.png", designCentre(), 0, 1, 1);
    _background->setName("background");
    _homeButton = createSprite(this, "Setting_home-button.png",
                               {70, (landscape ? 698.0f : 954.0f) + _screenOffset}, 0, 1, 1);
    _homeButton->setName("homeButton");
    for (int i = 1; i <= kFingerCount; ++i) {
        _legs[i] = createSprite(this, kLegs[i].picture, kLegs[i].position, 0, 1, 1);
        _legs[i]->setName(format("legs[%d]", i));
    }
    for (int i = 1; i <= kFingerCount; ++i) _legs[i]->runAction(legPulse());
    for (int i = 1; i <= kFingerCount; ++i) {
        if (fingerTreated(i)) addSticker(i);
    }
    scheduleOnce([this] { ShowFullAd(); }, 1.0f, "ShowFullAd");
    return true;
}

// A treated finger's card wears a sticker in its top-right corner (the number is top-left), on
// the card so that it pulses with it.
void LevelScreen::addSticker(int finger) {
    Sprite& card = *_legs[finger];
    const Size size = card.contentSize();
    _stickers[finger] =
        createSprite(&card, "LS_sticker.png",
                     {size.width - kStickerInset, size.height - kStickerInset}, 1, 1, 1);
    _stickers[finger]->setName(format("stickers[%d]", finger));
    _stickers[finger]->setRotation(12);
}

void LevelScreen::ShowFullAd() {
    BridgeClass::ShowFullScreenAd();
}

bool LevelScreen::onTouchBegan(Touch&) {
    // Every leg is tested, without stopping at the first hit.
    for (int i = 1; i <= kFingerCount; ++i) {
        if (touchHits(_legs[i].get())) chooseLeg(i);
    }
    if (touchHits(_homeButton.get())) pressHome();
    return true;
}

void LevelScreen::chooseLeg(int finger) {
    Handle<Sprite> leg = _legs[finger];
    HoldTouchOFF(1.5f);
    TapEffect(leg.get());
    // Has to be set before the delayed Navigate runs, since that call gets no argument and takes
    // the finger from here.
    SelectedLeg = finger;
    TapItem();
    setParticle(this, leg->position(), false);
    leg->runAction(
        Sequence::create(DelayTime::create(0.5f), CallFunc::create([this] { Navigate(); })));
}

void LevelScreen::pressHome() {
    HoldTouchOFF(1.5f);
    TapEffect(_homeButton.get());
    TapItem();
    fadeToAfter<MainScreen>(*_homeButton, 0.5f);
}

void LevelScreen::Navigate() {
    const int finger = SelectedLeg;
    if (!isFinger(finger)) return;
    if (const char* flag = kLegs[finger].rewardFlag) {
        requestRewardOnce(flag);
        log("View");
    }
    // Until a treatment scene can be built the level screen simply stays.
    std::shared_ptr<Scene> scene = createTreatmentScene(finger);
    if (!scene) return;
    engine::engine().director().replaceScene(std::move(scene),
                                             {TransitionKind::SlideInFromLeft, 0.5f});
}

void LevelScreen::onBackKey() {
    leaveTo(SceneFrame::createScene<MainScreen>());
}

std::shared_ptr<engine::Scene> createLevelScreen() {
    return SceneFrame::createScene<LevelScreen>();
}
