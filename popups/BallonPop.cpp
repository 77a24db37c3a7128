#include "popups/BallonPop.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneKit.h"
#include "scenekit/Scenes.h"

using engine::Vec2;

namespace {

constexpr int kPopsToWin = 5;
constexpr float kSpawnInterval = 0.5f;
constexpr float kLabelFontSize = 70;
constexpr const char* kLabelFont = "Arial Rounded MT Bold";
// The rise ends 1800 above the start, well past the top of the screen.
constexpr float kRiseHeight = 1800;
constexpr float kStartY = -100;

std::string countText(int pops) {
    return engine::format("%d/5", pops);
}

// Even spawns are pink; odd ones draw one of the other four colours, or nothing on a 2.
std::string balloonPicture(int ballonCount) {
    if (ballonCount % 2 == 0) return "balloons02.png";
    const uint32_t colour = engine::engine().random().next() % 5 + 1;
    if (colour == 2) return {};
    return engine::format("balloons0%u.png", colour);
}

}  // namespace

bool BallonPop::init() {
    if (!SceneFrame::init()) return false;
    addTitleLabel("Pop 5 Pink ballon", isLandscape() ? 698 : 954);
    _countLabel = addTitleLabel(countText(_popCount), isLandscape() ? 598 : 854);
    _countLabel->setName("countLabel");
    schedule([this] { ballonGenerate(); }, kSpawnInterval, "ballonGenerate");
    return true;
}

void BallonPop::describeMembers(engine::MemberList& out) const {
    SceneFrame::describeMembers(out);
    out.push_back({"_ballonCount", _ballonCount});
    out.push_back({"_popCount", _popCount});
}

engine::Handle<engine::Label> BallonPop::addTitleLabel(const std::string& text, float y) {
    auto label = engine::Label::createWithSystemFont(text, kLabelFont, kLabelFontSize);
    label->enableShadow({0, 0, 0, 255}, {2, -2}, 0);
    label->setTextColor({255, 0, 255, 255});
    label->enableGlow({255, 255, 255, 255});
    label->setPosition(isLandscape() ? 512.0f : 384.0f, y + _screenOffset);
    addChild(label, 5);
    return label;
}

void BallonPop::ballonGenerate() {
    const std::string picture = balloonPicture(_ballonCount);
    if (picture.empty()) return;
    auto balloon = createSprite(this, picture, designCentre(), 0, 1, 1);
    balloon->setName("balloon");
    balloon->setTag(_ballonCount);
    ++_ballonCount;
    launch(*balloon);
    forgetGoneBalloons();
    balloons_.push_back(balloon);
}

void BallonPop::launch(engine::Sprite& balloon) {
    auto& random = engine::engine().random();
    const float width = isLandscape() ? 824.0f : 568.0f;
    const float x = static_cast<float>(random.next()) * width / 4294967296.0f + 100.0f;
    balloon.setPosition(x, kStartY);
    const double riseTime = random.next() / 4294967295.0 + 2.0;
    // At the end of the rise the balloon is above the screen: it leaves the scene then.
    balloon.runAction(engine::Sequence::create(
        engine::MoveBy::create(static_cast<float>(riseTime), {0, kRiseHeight}),
        engine::RemoveSelf::create()));
}

void BallonPop::forgetGoneBalloons() {
    std::erase_if(balloons_, [](const engine::Handle<engine::Sprite>& b) { return !b; });
}

// Newest first, so the newest pink balloon under the finger is popped; a balloon of another
// colour in front does not shield it.
bool BallonPop::onTouchBegan(engine::Touch&) {
    forgetGoneBalloons();
    for (auto it = balloons_.rbegin(); it != balloons_.rend(); ++it) {
        engine::Sprite& balloon = **it;
        engine::log("LOOP");
        engine::log("CHECK AVAIBILITY");
        if (!touchHits(&balloon) || _popCount > kPopsToWin - 1) {
            continue;
        }
        engine::log("CHECK LOCATION");
        if (balloon.tag() % 2 == 0) {
            pop(balloon, balloon.tag());
            break;
        }
    }
    return true;
}

void BallonPop::pop(engine::Sprite& balloon, int ballonTag) {
    setParticle(this, _touchPoint, false);
    // It keeps rising; at scale 0 its box is empty, so it cannot be hit again.
    balloon.setScale(0);
    auto burst = createSprite(this, "balloons2.png", _touchPoint, 0, 1, 1);
    burst->runAction(
        engine::Sequence::create(engine::ScaleTo::create(0.1f, 0), engine::RemoveSelf::create()));
    engine::log("ballonTag==%d", ballonTag);
    ++_popCount;
    if (_countLabel) _countLabel->setString(countText(_popCount));
    if (_popCount == kPopsToWin) markFingerTreated(SelectedLeg);
}

// Every touch that ends after the fifth pop asks for the return; the director ignores a
// second scene change while the first is pending.
void BallonPop::onTouchEnded(engine::Touch&) {
    if (_popCount != kPopsToWin) return;
    unscheduleAllCallbacks();
    fadeToAfter(*this, 1.0f, 1.0f, createLevelScreen);
}

void BallonPop::onBackKey() {
    endApplication();
}
