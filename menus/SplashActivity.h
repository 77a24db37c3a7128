// The first scene: one full-screen picture for two seconds, then a fade into the main screen.
// It takes no input: no listeners are ever registered.
// Depends on the scene frame and the scene kit.
#pragma once

#include <string>

#include "engine/nodes/Sprite.h"
#include "scenekit/SceneFrame.h"

class SplashActivity : public SceneFrame {
  public:
    std::string gameClassName() const override { return "SplashActivity"; }
    // The splash scales itself after making its picture, and has no _screenOffset.
    SceneFrameConfig frameConfig() const override {
        return {.registerDelay = -1, .tallScreenScale = false, .hasScreenOffset = false};
    }
    bool init() override;

    // Fades to the main screen.
    void runView();

    engine::Handle<engine::Sprite> _splash;
};
