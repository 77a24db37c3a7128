// The engine as the game uses it: an SDL2 window with a GL ES 2 context, the node tree with
// one Sprite per bunny, each frame stepped, drawn by GlRenderer and swapped.
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "app/AppDelegate.h"
#include "bench/peers/Contestant.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/gl/GlRenderer.h"

namespace peers {

namespace {

// The game's own window, depth and stencil buffers included, as the desktop opens it: the race
// is run in the window a child plays in, not in a lighter one.
engine::GLContextAttrs gameWindowAttrs() {
    return AppDelegate().glContextAttrs();
}

class EngineContestant final : public Contestant {
  public:
    bool open(int sprites) {
        engine::installEngine(std::make_unique<engine::Engine>());
        window_ =
            engine::SdlWindow::create(kWindowWidth, kWindowHeight, gameWindowAttrs(), "engine");
        if (!window_) return false;
        SDL_GL_SetSwapInterval(0);
        renderer_ = engine::GlRenderer::create(SDL_GL_GetProcAddress);
        if (!renderer_) return false;
        auto& e = engine::engine();
        e.setRenderer(renderer_.get());
        e.director().setPlatformWindowSize({kWindowWidth, kWindowHeight});
        e.director().setOpenGLView(e.director().createView("peers"));
        e.director().openGLView()->setDesignResolutionSize(kWindowWidth, kWindowHeight);
        auto picture = std::make_shared<engine::Texture>("bunny", kSpriteSize, kSpriteSize,
                                                         bunnyPicture(true));
        auto scene = engine::Scene::create();
        auto layer = engine::Layer::create();
        scene->addChild(layer);
        for (int i = 0; i < sprites; ++i) {
            auto sprite = engine::Sprite::createWithTexture(picture);
            sprite->setAnchorPoint({0, 0});
            sprites_.push_back(sprite.get());
            layer->addChild(sprite);
        }
        e.director().runWithScene(scene);
        return true;
    }

    ~EngineContestant() override {
        engine::engine().setRenderer(nullptr);
        engine::installEngine(std::make_unique<engine::Engine>());
        renderer_.reset();
        window_.reset();
    }

    void drawFrame(const Bunnies& bunnies) override {
        const auto& all = bunnies.all();
        for (size_t i = 0; i < sprites_.size(); ++i) {
            // The engine's y axis points up.
            sprites_[i]->setPosition(all[i].x, kWindowHeight - kSpriteSize - all[i].y);
        }
        auto& e = engine::engine();
        e.stepFrame(1.0 / 60.0);
        e.drawFrame();
        window_->swap();
        finishGl();
    }

  private:
    std::unique_ptr<engine::SdlWindow> window_;
    std::unique_ptr<engine::GlRenderer> renderer_;
    std::vector<engine::Sprite*> sprites_;
};

}  // namespace

std::unique_ptr<Contestant> makeEngineContestant(int sprites) {
    auto contestant = std::make_unique<EngineContestant>();
    if (!contestant->open(sprites)) {
        std::fprintf(stderr, "peers: the engine has no GL ES 2 window\n");
        return nullptr;
    }
    return contestant;
}

}  // namespace peers
