/*
 * Turns the engine's raw touch and key callbacks into a small set of overridable hooks for one
 * layer. init adapts the layer to tall screens and schedules setTouchRegister, so the listeners
 * arrive only after the configured delay. From then on a touch passes through began, moved, ended
 * or cancelled, which look after claimedSerial_ and write _touchPoint before the matching hook
 * runs. The hit tests read that stored point, so their answer belongs to the latest touch event
 * handled. Scene changes go through the engine's shared director.
 */
#include "scenekit/SceneFrame.h"

#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "scenekit/TallScreen.h"

bool SceneFrame::init() {
    if (!Layer::init()) return false;
    setName(gameClassName());
    const SceneFrameConfig config = frameConfig();
    if (config.tallScreenScale) applyTallScreenScale(*this);
    if (config.hasScreenOffset) _screenOffset = tallScreenOffset();
    if (config.registerDelay >= 0) {
        // A negative delay skips this. The key listener is registered in the same call, so such a
        // layer hears neither touches nor keys unless setTouchRegister is called directly.
        scheduleOnce([this] { setTouchRegister(); }, config.registerDelay, "setTouchRegister");
    }
    return true;
}

void SceneFrame::setTouchRegister() {
    engine::TouchListener touch;
    touch.onBegan = [this](engine::Touch& t) { return began(t); };
    touch.onMoved = [this](engine::Touch& t) { moved(t); };
    touch.onEnded = [this](engine::Touch& t) { ended(t); };
    touch.onCancelled = [this](engine::Touch& t) { cancelled(t); };
    touch.swallow = frameConfig().swallow;
    // Only a weak reference is kept, so the gate methods have to cope with a null listener, as
    // they do before registration.
    touchListener_ = engine::engine().dispatcher().addTouchListener(std::move(touch), this);

    engine::KeyboardListener keys;
    keys.onKeyReleased = [this](engine::KeyCode key) { onKeyReleased(key); };
    engine::engine().dispatcher().addKeyboardListener(std::move(keys), this);
}

void SceneFrame::EnableTouch() {
    if (!frameConfig().ownListenerGate) {
        // The shared gate acts on the dispatcher itself, so a hold by this layer also stops input
        // for the other layers.
        engine::engine().dispatcher().setEnabled(true);
    } else if (auto listener = touchListener()) {
        listener->enabled = true;
    }
}

void SceneFrame::DisableTouch() {
    if (!frameConfig().ownListenerGate) {
        engine::engine().dispatcher().setEnabled(false);
    } else if (auto listener = touchListener()) {
        listener->enabled = false;
    }
}

void SceneFrame::HoldTouchOFF(float seconds) {
    DisableTouch();
    // The pending switch-on is dropped first, otherwise it would cut the new hold short. A hold of
    // 2 s at time 0 followed by another of 2 s at 1.5 s ends at 3.5 s, not at 2 s.
    unschedule("EnableTouch");
    scheduleOnce([this] { EnableTouch(); }, seconds, "EnableTouch");
}

void SceneFrame::onTouchCancelled(engine::Touch& touch) {
    onTouchEnded(touch);
}

void SceneFrame::onKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) return;
    engine::log("You pressed back button");
    onBackKey();
}

void SceneFrame::describeMembers(engine::MemberList& out) const {
    if (frameConfig().hasScreenOffset) out.push_back({"_screenOffset", _screenOffset});
}

bool SceneFrame::isLandscape() {
    return isLandscapeDesign();
}

engine::Vec2 SceneFrame::designCentre() {
    return isLandscape() ? engine::Vec2{512, 384} : engine::Vec2{384, 512};
}

bool SceneFrame::touchHits(const engine::Node* node) const {
    // The box is in the coordinates of the node's parent and _touchPoint in this layer's, so the
    // two agree only for a direct child; deeper nodes need touchHitsInParent.
    return node && node->boundingBox().containsPoint(_touchPoint);
}

bool SceneFrame::touchHitsInParent(const engine::Node* node) const {
    if (!node || !node->parent()) return false;
    return node->boundingBox().containsPoint(touchPointIn(*node->parent()));
}

engine::Vec2 SceneFrame::touchPointIn(const engine::Node& space) const {
    return space.convertToNodeSpace(convertToWorldSpace(_touchPoint));
}

void SceneFrame::leaveTo(std::shared_ptr<engine::Scene> scene) {
    if (auto* audio = engine::engine().audio()) audio->stopAllEffects();
    engine::engine().director().replaceScene(std::move(scene),
                                             {engine::TransitionKind::Fade, 0.5f});
}

void SceneFrame::fadeAfter(engine::Node& runner, float delay, float fade,
                           std::function<std::shared_ptr<engine::Scene>()> makeScene) {
    runner.runAction(
        engine::Sequence::create(engine::DelayTime::create(delay),
                                 engine::CallFunc::create([fade, makeScene = std::move(makeScene)] {
                                     engine::engine().director().replaceScene(
                                         makeScene(), {engine::TransitionKind::Fade, fade});
                                 })));
}

void SceneFrame::endApplication() {
    engine::engine().endAndExit(0);
}

// While the finger this layer claimed is still on the screen, another finger's touch is left
// alone: the treatment's drag state belongs to one finger. The device state is asked, not what
// the layer was told, because a finger lifted during a hold never sends its touch-ended here.
bool SceneFrame::began(engine::Touch& touch) {
    if (claimedSerial_ != 0 && engine::engine().dispatcher().isTouchDown(claimedSerial_))
        return false;
    // An old claim whose finger is up is dropped before the hook is asked, so a refusal leaves no
    // claim behind.
    claimedSerial_ = 0;
    convertTouchPoint(touch);
    if (!onTouchBegan(touch)) return false;
    claimedSerial_ = touch.serial();
    return true;
}

void SceneFrame::moved(engine::Touch& touch) {
    convertTouchPoint(touch);
    onTouchMoved(touch);
}

void SceneFrame::ended(engine::Touch& touch) {
    releaseClaim(touch);
    convertTouchPoint(touch);
    onTouchEnded(touch);
    logTouchPoint();
}

void SceneFrame::cancelled(engine::Touch& touch) {
    releaseClaim(touch);
    convertTouchPoint(touch);
    onTouchCancelled(touch);
    logTouchPoint();
}

void SceneFrame::convertTouchPoint(const engine::Touch& touch) {
    engine::Vec2 gl = engine::engine().director().convertToGL(touch.locationInView());
    // Going into the layer's own space lets hooks compare the point directly with the positions of
    // its children.
    _touchPoint = convertToNodeSpace(gl);
}

void SceneFrame::releaseClaim(const engine::Touch& touch) {
    if (touch.serial() == claimedSerial_) claimedSerial_ = 0;
}

void SceneFrame::logTouchPoint() const {
    engine::log("Vec2(%3.0f,%3.0f)", _touchPoint.x, _touchPoint.y);
}
