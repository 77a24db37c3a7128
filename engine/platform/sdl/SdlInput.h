// Turns SDL events into engine input: the mouse as touch 0, real fingers as touches 1..n,
// Escape and the Android back key as Back, a resized window as the director's new size, and
// window and app life-cycle events as callbacks for the desktop main loop. Touches are queued
// on engine().dispatcher() in window pixels (the GL drawable's pixels), origin at the top left.
// Depends on SDL2 and the engine's dispatcher and director.
#pragma once

#include <functional>

#include "engine/input/EventDispatcher.h"
#include "engine/platform/TouchTracker.h"

union SDL_Event;

namespace engine {

class SdlWindow;

struct SdlInputCallbacks {
    std::function<void()> onBackground;      // minimised or sent to the background
    std::function<void()> onForeground;      // restored or back in the foreground
    std::function<void(int, int)> onResize;  // the drawable's new size in pixels
};

class SdlInput {
  public:
    // window may be null (tests); then sizes come from setSizes.
    explicit SdlInput(const SdlWindow* window, SdlInputCallbacks callbacks = {});

    // Handles every event SDL has queued; false once the app was asked to quit.
    bool pollEvents();
    void handle(const SDL_Event& event);
    bool quitRequested() const { return quit_; }
    bool inBackground() const { return background_; }

    // The drawable's pixels and the window's size in mouse units (they differ on
    // high-density screens). Read from the window at start and on every resize.
    void setSizes(int pixelWidth, int pixelHeight, int windowWidth, int windowHeight);

  private:
    void handleWindowEvent(const SDL_Event& event);
    void handleMouse(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void enterBackground();
    void enterForeground();
    void refreshSizes();
    Vec2 fromMouse(int x, int y) const;

    const SdlWindow* window_;
    SdlInputCallbacks callbacks_;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    TouchTracker touches_;
    bool background_ = false;
    bool quit_ = false;
};

}  // namespace engine
