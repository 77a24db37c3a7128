// The level screen: kFingerCount injured fingers to choose from and the home button. A chosen
// finger is stored in SelectedLeg and its treatment scene slides in; the first visit to finger 2,
// and the first to finger 3 or 4, in a run asks the host for a rewarded advertisement. Every visit
// asks for a full-screen advertisement one second after the screen is built.
#pragma once

#include <array>
#include <string>

#include "engine/nodes/Sprite.h"
#include "scenekit/Fingers.h"
#include "scenekit/SceneFrame.h"

class LevelScreen : public SceneFrame {
  public:
    std::string gameClassName() const override { return "LevelScreen"; }
    SceneFrameConfig frameConfig() const override { return {.registerDelay = 2.0f}; }
    bool init() override;

    bool onTouchBegan(engine::Touch& touch) override;
    void onBackKey() override;

    // Asks the host for a full-screen advertisement.
    void ShowFullAd();
    // Enters the treatment scene of SelectedLeg (nothing for a number outside 1..kFingerCount).
    void Navigate();

    engine::Handle<engine::Sprite> _background;
    engine::Handle<engine::Sprite> _homeButton;
    // Indexed by finger number, 1..kFingerCount; element 0 is unused.
    std::array<engine::Handle<engine::Sprite>, kFingerCount + 1> _legs;
    // The stickers of the fingers treated in this run, on their cards; null for the others.
    std::array<engine::Handle<engine::Sprite>, kFingerCount + 1> _stickers;

  private:
    void chooseLeg(int finger);
    void addSticker(int finger);
    void pressHome();
};
