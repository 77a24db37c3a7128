#include "engine/platform/web/WebCanvas.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/platform/web/WebPage.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine::web {
namespace {

constexpr const char* kCanvas = "#canvas";

// clang-format off
// The canvas's box in CSS pixels and the device pixel ratio, as five numbers.
EM_JS(void, readCanvasBox, (double* out), {
    var canvas = document.getElementById('canvas');
    var box = canvas.getBoundingClientRect();
    HEAPF64.set([box.left, box.top, box.width, box.height, window.devicePixelRatio || 1], out >> 3);
});
// clang-format on

EM_BOOL contextLostEvent(int, const void*, void* canvas) {
    static_cast<WebCanvas*>(canvas)->onContextLost();
    // The default prevented keeps the context restorable.
    return EM_TRUE;
}

EM_BOOL contextRestoredEvent(int, const void*, void* canvas) {
    static_cast<WebCanvas*>(canvas)->onContextRestored();
    return EM_TRUE;
}

}  // namespace

std::unique_ptr<WebCanvas> WebCanvas::create(std::optional<Size> fixedSize) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = false;  // the page's colours must not show through the game
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    // The defaults ask for WebGL 1, which is all the renderer needs.
    // The renderer needs nothing beyond WebGL 1 itself; enabling every extension costs time.
    attrs.enableExtensionsByDefault = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context <= 0) return nullptr;
    emscripten_webgl_make_context_current(context);
    std::unique_ptr<WebCanvas> canvas(new WebCanvas(static_cast<int>(context)));
    canvas->fixed_ = fixedSize;
    canvas->followLayout();
    return canvas;
}

WebCanvas::~WebCanvas() {
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, nullptr);
    emscripten_webgl_destroy_context(context_);
}

void WebCanvas::keepContext(GlRenderer& renderer, std::function<void(bool lost)> changed) {
    renderer_ = &renderer;
    changed_ = std::move(changed);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, contextLostEvent);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, contextRestoredEvent);
}

void WebCanvas::onContextLost() {
    if (lost_) return;
    lost_ = true;
    renderer_->contextLost();
    if (changed_) changed_(true);
    pageContextChanged("lost");
}

void WebCanvas::onContextRestored() {
    if (!lost_) return;
    // The context is the same object as before the loss, and still the current one. One that
    // came back unusable stays lost, and so does the calm screen or the message over it.
    if (!renderer_->contextRestored()) return;
    lost_ = false;
    // The same frame again, before the clock goes on: the child sees what was there.
    engine().drawFrame();
    if (changed_) changed_(false);
    pageContextChanged("restored");
}

bool WebCanvas::followLayout() {
    double box[5];
    readCanvasBox(box);
    box_ = Rect(static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                static_cast<float>(box[3]));
    // A canvas laid out at no size yet still needs a buffer to draw into.
    Size wanted =
        fixed_.value_or(Size{std::max(1.0f, std::round(static_cast<float>(box[2] * box[4]))),
                             std::max(1.0f, std::round(static_cast<float>(box[3] * box[4])))});
    if (wanted.width == pixels_.width && wanted.height == pixels_.height) return false;
    pixels_ = wanted;
    // Even an unchanged size given to the canvas makes the browser allocate its buffer anew.
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    if (width != static_cast<int>(wanted.width) || height != static_cast<int>(wanted.height)) {
        emscripten_set_canvas_element_size(kCanvas, static_cast<int>(wanted.width),
                                           static_cast<int>(wanted.height));
    }
    return true;
}

Vec2 WebCanvas::fromPage(double clientX, double clientY) const {
    float sx = box_.size.width > 0 ? pixels_.width / box_.size.width : 1.0f;
    float sy = box_.size.height > 0 ? pixels_.height / box_.size.height : 1.0f;
    return {static_cast<float>(clientX - box_.origin.x) * sx,
            static_cast<float>(clientY - box_.origin.y) * sy};
}

}  // namespace engine::web
