// The title screen: an injured leg with blinking germ monsters as decoration, an animated
// title, the play button (to the level screen) and the sound switch of the background music.
// The back key first asks for a full-screen advertisement, and on its second press ends the
// application.
#pragma once

#include <cstdint>
#include <string>

#include "engine/nodes/Sprite.h"
#include "scenekit/SceneFrame.h"

class MainScreen : public SceneFrame {
  public:
    std::string gameClassName() const override { return "MainScreen"; }
    SceneFrameConfig frameConfig() const override { return {.registerDelay = 2.0f}; }
    bool init() override;
    void describeMembers(engine::MemberList& out) const override;

    bool onTouchBegan(engine::Touch& touch) override;
    void onBackKey() override;

    // Starts the music and brings in the title and the two buttons.
    void ViewEnter();
    // One random flash on each germ overlay; runs every 0.5 s.
    void MonsterEbAnimation();
    // The host's view-scale check.
    void ScaleView();

    int32_t _backPressed = 0;
    engine::Handle<engine::Sprite> _background;
    engine::Handle<engine::Sprite> _leg;
    engine::Handle<engine::Sprite> _monster1, _monster2;
    engine::Handle<engine::Sprite> _monsterEb1, _monsterEb2;
    engine::Handle<engine::Sprite> _title;
    engine::Handle<engine::Sprite> _playButton;
    engine::Handle<engine::Sprite> _soundButton;

  private:
    void buildLeg();
    void buildMonsters();
    void buildButtons();
    void showMusicState();
    void toggleMusic();
    void pressPlay();
};
