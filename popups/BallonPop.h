// The balloon game that ends a visit: balloons of five colours rise over the tidied finger
// and the child pops five pink ones, counted as "%d/5"; a touch that ends after the fifth pop
// leads back to the level screen. Balloons are found by their tags: even tags are pink.
// Depends on the scene frame, the scene kit, labels and the level screen.
#pragma once

#include <vector>

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "scenekit/SceneFrame.h"

class BallonPop : public SceneFrame {
  public:
    std::string gameClassName() const override { return "BallonPop"; }
    SceneFrameConfig frameConfig() const override {
        return {.registerDelay = 2.0f, .tallScreenScale = false};
    }
    bool init() override;
    void describeMembers(engine::MemberList& out) const override;

    bool onTouchBegan(engine::Touch& touch) override;
    void onTouchEnded(engine::Touch& touch) override;
    void onBackKey() override;

    // Spawns at most one balloon; runs every 0.5 s.
    void ballonGenerate();

    int32_t _ballonCount = 0;
    int32_t _popCount = 0;
    engine::Handle<engine::Label> _countLabel;

  private:
    engine::Handle<engine::Label> addTitleLabel(const std::string& text, float y);
    void launch(engine::Sprite& balloon);
    void pop(engine::Sprite& balloon, int ballonTag);
    void forgetGoneBalloons();

    // The balloons still in the air, oldest first; they leave once out of sight.
    std::vector<engine::Handle<engine::Sprite>> balloons_;
};
