/*
 * Builds the title scene and runs its two buttons. init() creates every sprite and sets three
 * timers: a repeating germ flash, a one-off entrance for the title and buttons, and a one-off call
 * to the host's scale check. The title and buttons are created out of sight, and ViewEnter()
 * brings them in. The global music flag decides both the sound button's picture and the volume, so
 * showMusicState() follows any change to it. Play leads to LevelScreen, while the back key counts
 * its presses in _backPressed.
 */
#include "menus/MainScreen.h"

#include <array>

#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "menus/LevelScreen.h"
#include "scenekit/BridgeClass.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneKit.h"
#include "scenekit/StateCodes.h"

using namespace engine;

namespace {

// Behind the leg's own picture: the all-ones z-order reaches the engine as -1.
constexpr uint32_t kBehindParent = 0xFFFFFFFFu;

struct Decoration {
    const char* picture;
    Vec2 position;
    float scale;
    float rotation;
};

// Drawn on the leg, never referred to again.
constexpr std::array<Decoration, 10> kLegDecorations{{
    {"MS_G_1.png", {538, 697}, 1, 0},
    {"MS_G_2.png", {549, 655}, 1, 0},
    {"MS_G_3.png", {558, 621}, 1, 0},
    {"MS_dot.png", {554, 577}, 1, 0},
    {"MS_dot.png", {488, 566}, 1, 0},
    {"MS_ice-injury.png", {601, 697}, 1, 0},
    {"MS_injury.png", {540, 384}, 1, -5},
    {"MS_stikers.png", {283, 372}, 1, -6},
    {"MS_stikers.png", {292, 292}, 0.7f, -10},
    {"MS_stikers.png", {92, 330}, 0.54f, -15},
}};

constexpr std::array<Decoration, 3> kLayerDecorations{{
    {"MS_nail-cutter.png", {108, 191}, 1, 0},
    {"MS_blue-bandage.png", {672, 690}, 1, 0},
    {"MS_pink-bandage.png", {100, 610}, 1, 0},
}};

// Takes a decoration table of any length. Positions are in the parent's coordinates, and scale and
// rotation are set only where they differ from 1 and 0.
void addDecorations(Node* parent, const auto& decorations) {
    for (const Decoration& d : decorations) {
        auto sprite = createSprite(parent, d.picture, d.position, 0, 1, 1);
        if (d.scale != 1) sprite->setScale(d.scale);
        if (d.rotation != 0) sprite->setRotation(d.rotation);
    }
}

// Uses the unscaled content size, because a child is placed in its parent's own coordinates: the
// overlay of a monster at scale 0.5 still lands in its middle.
Vec2 centreOf(const Node& node) {
    return {node.contentSize().width / 2, node.contentSize().height / 2};
}

// The buttons' idle pulse: a rest, then two small beats.
ActionPtr buttonPulse(float rest) {
    // One round lasts the rest plus four beats of 0.1 s, so a rest of 2.0 repeats every 2.4 s.
    return RepeatForever::create(Sequence::create(
        DelayTime::create(rest), ScaleTo::create(0.1f, 1.1f), ScaleTo::create(0.1f, 1.0f),
        ScaleTo::create(0.1f, 1.1f), ScaleTo::create(0.1f, 1.0f)));
}

// Slides the button in after `delay`, then starts its pulse.
void bringIn(Handle<Sprite> button, float delay, Vec2 to, float pulseRest) {
    button->runAction(Sequence::create(DelayTime::create(delay), MoveTo::create(0.2f, to),
                                       CallFunc::create([button, pulseRest] {
                                           // The handle is tested because the sprite may be gone
                                           // by the time the slide ends.
                                           if (button) button->runAction(buttonPulse(pulseRest));
                                       })));
}

void flashOnce(Sprite& overlay) {
    const uint32_t u = engine::engine().random().next();
    // Maps the full 32-bit range onto 0.1 to 1.0: 0 gives 0.1, the largest value gives 1.0 and the
    // midpoint about 0.55.
    flashEyes(overlay, static_cast<float>(u * 0.9 / 4294967295.0 + 0.1));
}

void setMusicVolume(float volume) {
    if (auto* audio = engine::engine().audio()) audio->setBackgroundMusicVolume(volume);
}

}  // namespace

// The order matters: the monsters are children of the leg, and showMusicState() dereferences the
// sound button, so buildLeg() and buildButtons() must run before them.
bool MainScreen::init() {
    if (!SceneFrame::init()) return false;
    if (isIphone5) log("Iphone 555550");
    _background = createSprite(this, "MS_BG.png", designCentre(), 0, 1, 1);
    _background->setName("background");
    buildLeg();
    buildMonsters();
    schedule([this] { MonsterEbAnimation(); }, 0.5f, "MonsterEbAnimation");
    addDecorations(this, kLayerDecorations);
    buildButtons();
    showMusicState();
    scheduleOnce([this] { ViewEnter(); }, 0.2f, "ViewEnter");
    scheduleOnce([this] { ScaleView(); }, 1.0f, "ScaleView");
    return true;
}

void MainScreen::buildLeg() {
    _leg = createSprite(this, "MS_leg.png", {391, 173}, 0, 1, 1);
    _leg->setName("leg");
    createSprite(_leg.get(), "MS_nail.png", centreOf(*_leg), 0, 1, 1);
    addDecorations(_leg.get(), kLegDecorations);
}

void MainScreen::buildMonsters() {
    _monster1 = createSprite(_leg.get(), "full-demo2.png", {516, 722}, kBehindParent, 1, 1);
    _monster1->setName("monster1");
    // Anchored at the bottom middle, so scaling and rotation work from the monster's base, which
    // stays at the given position.
    _monster1->setAnchorPoint({0.5f, 0});
    _monster1->setScale(0.5f);
    _monsterEb1 = createSprite(_monster1.get(), "gurms_EB.png", centreOf(*_monster1), 1, 1, 1);
    _monsterEb1->setName("monsterEb1");
    _monsterEb1->setVisible(false);

    _monster2 = createSprite(_leg.get(), "full-demo2.png", {579, 722}, kBehindParent, 1, 1);
    _monster2->setName("monster2");
    _monster2->setAnchorPoint({0.5f, 0});
    _monster2->setScale(0.5f);
    _monster2->setRotation(10);
    _monsterEb2 = createSprite(_monster2.get(), "gurms_EB.png", centreOf(*_monster2), 1, 1, 1);
    _monsterEb2->setName("monsterEb2");
    _monsterEb2->setVisible(false);
    _monsterEb2->setFlippedX(true);

    blinkMonster(_monster1, 2.0f);
    blinkMonster(_monster2, 1.0f);
}

void MainScreen::buildButtons() {
    _title = createSprite(this, "MS_title.png", {330, 846}, 0, 1, 1);
    _title->setName("title");
    _title->setScale(0);
    // Starts below the screen at y -240; ViewEnter() slides it up to 360.
    _playButton = createSprite(this, "MS_play-button.png", {350, -240}, 0, 1, 1);
    _playButton->setName("playButton");
    // Starts 500 above its resting place. ViewEnter() adds the same _screenOffset to the target,
    // so the two must change together.
    _soundButton = createSprite(this, "MS_sound-on.png", {700, 1453 + _screenOffset}, 0, 1, 1);
    _soundButton->setName("soundButton");
}

// Switching off only sets the volume to 0; the track is not stopped, so switching on does not
// restart it.
void MainScreen::showMusicState() {
    _soundButton->setTexture(music ? "MS_sound-on.png" : "MS_sound-off.png");
    setMusicVolume(music ? 1.0f : 0.0f);
}

void MainScreen::describeMembers(MemberList& out) const {
    SceneFrame::describeMembers(out);
    out.push_back({"_backPressed", _backPressed});
}

void MainScreen::ViewEnter() {
    if (auto* audio = engine::engine().audio()) audio->playBackgroundMusic("MUSIC.mp3", true);
    // The title grows in and then stands still.
    _title->runAction(Sequence::create(DelayTime::create(0.8f), ScaleTo::create(0.2f, 1.0f)));
    // The play button arrives 1.2 s after this call and the sound button at 1.5 s, each delay
    // being followed by a 0.2 s slide.
    bringIn(_playButton, 1.0f, {350, 360}, 2.0f);
    bringIn(_soundButton, 1.3f, {700, 953 + _screenOffset}, 2.5f);
}

void MainScreen::MonsterEbAnimation() {
    if (_monsterEb1) flashOnce(*_monsterEb1);
    if (_monsterEb2) flashOnce(*_monsterEb2);
}

void MainScreen::ScaleView() {
    BridgeClass::ScaleMyView();
}

bool MainScreen::onTouchBegan(Touch&) {
    // Any action running on the background blocks the switch, so animating the background for
    // another purpose would disable it.
    if (touchHitsInParent(_soundButton.get()) && _background->numberOfRunningActions() == 0) {
        toggleMusic();
    }
    // Opacity doubles as the play button's lock: a press counts only at exactly 255, and the
    // FadeIn in pressPlay() takes 1.0 s to return there.
    if (touchHitsInParent(_playButton.get()) && _playButton->opacity() == 255) pressPlay();
    return true;
}

void MainScreen::toggleMusic() {
    // The background's idle delay locks the switch for 1.0 s.
    _background->runAction(DelayTime::create(1.0f));
    TapEffect(_soundButton.get());
    TapItem();
    // Flipped before showMusicState(), which reads the flag for both picture and volume.
    music = !music;
    showMusicState();
}

void MainScreen::pressPlay() {
    _playButton->setOpacity(kMarkedOpacity);
    _playButton->runAction(FadeIn::create(1.0f));
    TapEffect(_playButton.get());
    setParticle(this, _playButton->position(), false);
    TapItem();
    fadeToAfter<LevelScreen>(*_playButton, 1.0f);
}

void MainScreen::onBackKey() {
    // The count belongs to this scene object and is not reset here, so a newly created MainScreen
    // starts again with the advertisement.
    if (_backPressed == 0) {
        _backPressed = 1;
        BridgeClass::ShowFullScreenAd();
        return;
    }
    endApplication();
}
