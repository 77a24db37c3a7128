// The page's canvas: a WebGL 1 context on it, and its drawing buffer kept at device pixels of
// the size the page lays it out at (sharp on a 3x phone). The page decides the canvas's CSS box
// (portrait, centred); the backend follows it once a frame, so resizing, turning the phone and
// a new pixel ratio all arrive the same way. Also maps page coordinates to canvas pixels, and
// keeps the context through a loss (keepContext).
// Depends on emscripten's html5 API, the GL renderer and the page (WebPage.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/math/Geometry.h"

namespace engine {
class GlRenderer;
}

namespace engine::web {

class WebCanvas {
  public:
    // Null when the browser gives no WebGL context. A fixedSize keeps the drawing buffer at that
    // size whatever the layout (the test mode, which matches the headless window).
    static std::unique_ptr<WebCanvas> create(std::optional<Size> fixedSize);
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

    // A phone takes a background tab's context, or any when memory runs short. From now on a
    // loss is kept restorable: the renderer forgets its GL objects and changed(true) stops the
    // game's clock; when the context comes back the renderer makes them again, the scene is
    // drawn as it was, and changed(false) lets the clock go on. The page hears of both.
    void keepContext(GlRenderer& renderer, std::function<void(bool lost)> changed);
    bool contextLost() const { return lost_; }
    // The page's webglcontextlost and webglcontextrestored events.
    void onContextLost();
    void onContextRestored();

  private:
    explicit WebCanvas(int context) : context_(context) {}

    int context_;
    GlRenderer* renderer_ = nullptr;
    std::function<void(bool lost)> changed_;
    bool lost_ = false;
    std::optional<Size> fixed_;
    Size pixels_;
    Rect box_;  // the canvas's CSS box in the page
};

}  // namespace engine::web
