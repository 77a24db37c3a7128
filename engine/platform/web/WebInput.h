// Turns the page's events into engine input: the mouse as touch 0 (a drag goes on, and ends,
// outside the canvas), real fingers with stable ids (several at once), Escape and Backspace as
// the back key, and the browser's own back button or gesture as the back key too: the page
// keeps a history entry of its own on top, so a child's back press never leaves the game by
// accident. A hidden page (another tab, the phone locked, the page left) is the background.
// Depends on emscripten's html5 API and the engine's dispatcher.
#pragma once

#include <functional>

#include "engine/platform/TouchTracker.h"

namespace engine::web {

class WebCanvas;

struct WebInputCallbacks {
    std::function<void()> onBackground;  // the page was hidden or left
    std::function<void()> onForeground;  // the page is shown again
};

class WebInput {
  public:
    // One at a time, for as long as the page lives (the live game is never ended): the page's
    // events reach the latest one.
    WebInput(const WebCanvas& canvas, WebInputCallbacks callbacks);
    WebInput(const WebInput&) = delete;
    WebInput& operator=(const WebInput&) = delete;

    bool inBackground() const { return background_; }

    // Entry points of the page's listeners (see WebInput.cpp).
    void setHidden(bool hidden);
    void backPressed();
    TouchTracker& touches() { return touches_; }
    const WebCanvas& canvas() const { return canvas_; }

  private:
    const WebCanvas& canvas_;
    WebInputCallbacks callbacks_;
    TouchTracker touches_;
    bool background_ = false;
};

}  // namespace engine::web
