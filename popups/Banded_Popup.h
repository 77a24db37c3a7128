// The bandage chooser: ten plaster designs on a card over the dimmed treatment scene. A tap on a
// design writes SelectedBandage, dresses the treatment scene's bandage with it, shows the
// panel hand and closes the chooser 0.2 s after the first hit.
// Depends on the scene frame, the scene kit and the treatment scene's members.
#pragma once

#include <array>

#include "engine/nodes/Sprite.h"
#include "scenekit/SceneFrame.h"

class Banded_Popup : public SceneFrame {
  public:
    static constexpr int kDesignCount = 10;

    std::string gameClassName() const override { return "Banded_Popup"; }
    SceneFrameConfig frameConfig() const override {
        return {.registerDelay = 2.0f, .swallow = true};
    }
    bool init() override;
    bool onTouchBegan(engine::Touch& touch) override;

    engine::Handle<engine::Sprite> _bandagePopup;
    std::array<engine::Handle<engine::Sprite>, kDesignCount> _bandageThumbs;

  private:
    void addBackdrop();
    void chooseDesign(int design);
    void closeSoon();
};
