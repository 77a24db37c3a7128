// The engine showcase: one scene that exercises what the game relies on (sprites with running
// actions, a label, a particle burst, a render texture painted into) and doubles as living
// documentation of the engine's API. Tap for a burst, drag on the canvas to paint, back quits.
// Depends on the engine only, like the game; main.cpp picks the headless or desktop backend.
#pragma once

#include <memory>

#include "engine/core/Engine.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/RenderTexture.h"
#include "engine/nodes/Sprite.h"

namespace showcase {

class ShowcaseLayer : public engine::Layer {
  public:
    static std::shared_ptr<ShowcaseLayer> create();

    bool init() override;
    std::string gameClassName() const override { return "Showcase"; }
    void describeMembers(engine::MemberList& out) const override;

  private:
    void addBackground();
    void addSprites();
    void addTitle();
    void addCanvas();
    void listenForInput();
    void burstAt(engine::Vec2 point);
    // A dab of paint at a point of the canvas, in the canvas's own units.
    void paintAt(engine::Vec2 canvasPoint, engine::Color4B colour);
    // Dabs close enough together along a segment to read as one stroke.
    void paintLine(engine::Vec2 from, engine::Vec2 to, engine::Color4B colour);
    void paintWave();
    bool isOnCanvas(engine::Vec2 point) const;

    engine::Handle<engine::RenderTexture> canvas_;
    std::shared_ptr<engine::Sprite> brush_;  // drawn into the canvas only, never in the tree
    engine::Vec2 lastPaint_;  // canvas units, where the current stroke last got paint
    int strokes_ = 0;
    int bursts_ = 0;
    int dabs_ = 0;
};

class ShowcaseApp : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace showcase
