// The page's canvas: a WebGL 1 context on it, and its drawing buffer kept at device pixels of
// the size the page lays it out at (sharp on a 3x phone). The page decides the canvas's CSS box
// (portrait, centred); the backend follows it once a frame, so resizing, turning the phone and
// a new pixel ratio all arrive the same way. Also maps page coordinates to canvas pixels.
// Depends on emscripten's html5 API.
#pragma once

#include <memory>

#include "engine/math/Geometry.h"

namespace engine::web {

class WebCanvas {
  public:
    // Null when the browser gives no WebGL context. fixedSize > 0 keeps the drawing buffer at
    // that size whatever the layout (the test mode, which matches the headless window).
    static std::unique_ptr<WebCanvas> create(Size fixedSize);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    // Reads the layout; true when the drawing buffer changed size since the last call.
    bool followLayout();
    // From now on the drawing buffer keeps the size it has, whatever the layout (a recorded
    // session, whose replay keeps its first size).
    void keepPixels() { fixed_ = pixels_; }
    Size pixels() const { return pixels_; }
    // The canvas's box in the page's CSS pixels, as the last followLayout read it.
    Size layoutSize() const { return box_.size; }
    // A point in the page's CSS pixels (clientX, clientY) as canvas pixels, origin top left.
    Vec2 fromPage(double clientX, double clientY) const;

  private:
    explicit WebCanvas(int context) : context_(context) {}

    int context_;
    Size fixed_;
    Size pixels_;
    Rect box_;  // the canvas's CSS box in the page
};

}  // namespace engine::web
