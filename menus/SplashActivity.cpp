#include "menus/SplashActivity.h"

#include "engine/core/Engine.h"
#include "menus/MainScreen.h"
#include "scenekit/SceneKit.h"
#include "scenekit/TallScreen.h"

bool SplashActivity::init() {
    if (!SceneFrame::init()) return false;
    _splash = createSprite(this, "Splash.png", designCentre(), 0, 1, 1);
    _splash->setName("splash");
    // The layer is compressed along the long axis; the picture grows back to cover the window.
    applyTallScreenScale(*this);
    applyTallScreenScale(*_splash, 1.25f);
    scheduleOnce([this] { runView(); }, 2.0f, "runView");
    return true;
}

void SplashActivity::runView() {
    engine::engine().director().replaceScene(SceneFrame::createScene<MainScreen>(),
                                             {engine::TransitionKind::Fade, 0.2f});
}
