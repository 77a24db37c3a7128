// The painting popup: the child colours a patch picture with eight pencils and an eraser and
// cuts it out with scissors. Paint is stamped into one render texture; a capture of the
// screen with a picture-shaped hole lies above it, so paint shows only inside the outline.
// The cut tidies the treatment scene, starts the balloon game and closes the popup.
// Depends on the scene frame, the scene kit, render textures and the treatment scene.
#pragma once

#include <array>

#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Sprite.h"
#include "scenekit/SceneFrame.h"

class Paint_Popup : public SceneFrame {
  public:
    static constexpr int kPencilCount = 8;
    static constexpr int kEraser = 1;
    static constexpr int kSecondButton = 2;
    static constexpr int kScissorsButton = 3;

    // What a move of the finger does (dumped as "_paintMode").
    enum PaintMode { kNothing = 0, kBrush = 1, kSecondButtonMode = 2, kScissorsHeld = 3 };

    std::string gameClassName() const override { return "Paint_Popup"; }
    SceneFrameConfig frameConfig() const override {
        return {.registerDelay = 2.0f,
                .swallow = true,
                .ownListenerGate = true,
                .tallScreenScale = false};
    }
    bool init() override;
    void describeMembers(engine::MemberList& out) const override;

    bool onTouchBegan(engine::Touch& touch) override;
    void onTouchMoved(engine::Touch& touch) override;
    void onTouchEnded(engine::Touch& touch) override;

    // Captures the screen into _maskTexture and cuts the picture-shaped hole; runs once.
    void setMask();

    // (The touch listener that EnableTouch and DisableTouch switch is kept by SceneFrame.)
    engine::Handle<engine::Sprite> _colorPopup;
    engine::Handle<engine::Sprite> _colorPato;
    // Index k is pencil k (1..8); entry 0 stays empty.
    std::array<engine::Handle<engine::Sprite>, kPencilCount + 1> _pencils;
    // 1 eraser, 2 the second button, 3 the scissors button; entry 0 stays empty.
    std::array<engine::Handle<engine::Sprite>, 4> _toolButtons;
    std::array<int, kPencilCount + 1> _red{};
    std::array<int, kPencilCount + 1> _green{};
    std::array<int, kPencilCount + 1> _blue{};
    engine::Handle<engine::RenderTexture> _maskTexture;
    engine::Handle<engine::RenderTexture> _paintTexture;
    engine::Handle<engine::Sprite> _colorPatoCopy;
    engine::Handle<engine::Sprite> _brush;
    int _paintMode = kNothing;
    engine::Handle<engine::Sprite> _scissors;

  private:
    void createPencils();
    void createToolButtons();
    void choosePencil(int pencil);
    static PaintMode modeOfButton(int button);
    void chooseToolButton(int button);
    // The point of a touch in the paint texture's own pixels, where its stamps must land.
    engine::Vec2 paintPointOf(const engine::Touch& touch) const;
    void paintStroke(engine::Vec2 from, engine::Vec2 to);
    void moveScissors();
    void startCut();
    void finish();

    // The last point of the painting finger, in the paint texture's pixels.
    engine::Vec2 lastPaintPoint_;
};
