// SDL2's own 2D renderer, its default driver for the platform, linear filtering, one
// SDL_RenderCopyF per bunny.
#include <SDL.h>

#include <cstdio>

#include "bench/peers/Contestant.h"

namespace peers {

namespace {

// Owns its three SDL objects as raw pointers that stay null until open makes them, so the
// destructor can tell how far open got.
class SdlRendererContestant final : public Contestant {
  public:
    bool open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        // The engine's window leaves GL ES attributes behind; this renderer picks its own.
        SDL_GL_ResetAttributes();
        // Both hints come before the objects they affect: SDL reads the vsync hint when it creates
        // the renderer and the scale quality when it creates the texture.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        window_ = SDL_CreateWindow("SDL_Renderer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWindowWidth, kWindowHeight, 0);
        if (!window_) return false;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) return false;
        // Straight alpha, because SDL_BLENDMODE_BLEND multiplies the colour by alpha itself;
        // premultiplied pixels would darken the rim.
        auto pixels = bunnyPicture(false);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                     kSpriteSize, kSpriteSize);
        if (!texture_) return false;
        SDL_UpdateTexture(texture_, nullptr, pixels.data(), kSpriteSize * 4);
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        return true;
    }

    ~SdlRendererContestant() override {
        // Texture, renderer, window: destroying a renderer frees its textures too, so the texture
        // has to go first.
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* driver() const {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        return info.name;
    }

    void drawFrame(const Bunnies& bunnies) override {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (const Bunny& b : bunnies.all()) {
            SDL_FRect where{b.x, b.y, kSpriteSize, kSpriteSize};
            SDL_RenderCopyF(renderer_, texture_, nullptr, &where);
        }
        // Presenting submits the copies SDL has batched, so the wait in finishGl comes after it.
        SDL_RenderPresent(renderer_);
        finishGl();
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<Contestant> makeSdlRendererContestant(int) {
    auto contestant = std::make_unique<SdlRendererContestant>();
    // On failure the SDL error is printed before the return destroys the contestant, whose
    // clean-up calls could change it.
    if (!contestant->open()) {
        std::fprintf(stderr, "peers: no SDL_Renderer: %s\n", SDL_GetError());
        return nullptr;
    }
    // Static because a contestant is made for each stretch of frames, while the driver line is
    // wanted once per process.
    static bool told = false;
    if (!told) std::printf("SDL_Renderer driver: %s\n", contestant->driver());
    told = true;
    return contestant;
}

}  // namespace peers
