#include "engine/platform/web/WebInput.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "engine/core/Engine.h"
#include "engine/platform/web/WebCanvas.h"

namespace engine::web {
namespace {

constexpr const char* kCanvas = "#canvas";
WebInput* current = nullptr;

// Needs current to be set. With the canvas box at left 100 and 300 wide, and a buffer 900 pixels
// wide, clientX 250 becomes (250 - 100) * 3 = 450.
Vec2 mousePoint(const EmscriptenMouseEvent& event) {
    return current->canvas().fromPage(event.clientX, event.clientY);
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    // Move events carry button 0 as well, so this drops only the other buttons' presses and
    // releases.
    if (!current || event->button != 0) return EM_FALSE;
    TouchTracker& touches = current->touches();
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            touches.mouseDown(mousePoint(*event));
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            touches.mouseMove(mousePoint(*event));
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            touches.mouseUp(mousePoint(*event));
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// Handled touches are not turned into mouse events, scrolling or zooming by the browser.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    if (!current) return EM_FALSE;
    TouchTracker& touches = current->touches();
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        // The list also holds fingers that rest on the screen and did not cause this event.
        if (!touch.isChanged) continue;
        Vec2 point = current->canvas().fromPage(touch.clientX, touch.clientY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) touches.fingerDown(touch.identifier, point);
        if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) touches.fingerMove(touch.identifier, point);
        if (type == EMSCRIPTEN_EVENT_TOUCHEND) touches.fingerUp(touch.identifier, point);
        if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) touches.fingerCancel(touch.identifier, point);
    }
    return EM_TRUE;
}

KeyCode keyFor(const char* key) {
    if (!std::strcmp(key, "Escape") || !std::strcmp(key, "Backspace")) return KeyCode::Back;
    if (!std::strcmp(key, "ContextMenu")) return KeyCode::Menu;
    if (!std::strcmp(key, " ")) return KeyCode::Space;
    if (!std::strcmp(key, "Enter")) return KeyCode::Enter;
    return KeyCode::Unknown;
}

// Keys count when released, as on the desktop; Backspace must not make the browser go back.
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    KeyCode key = keyFor(event->key);
    if (key == KeyCode::Unknown) return EM_FALSE;
    // A held key repeats keydown but is released once, so it is queued once.
    if (type == EMSCRIPTEN_EVENT_KEYUP && current) engine().dispatcher().queueKey(key);
    return EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (current) current->setHidden(event->hidden);
    return EM_FALSE;
}

// clang-format off
// pagehide and pageshow (a page kept for the back-forward cache) are not in the html5 API; the
// history entry that catches the back button is not either.
EM_JS(void, listenToPageLife, (), {
    window.addEventListener('pagehide', function() { Module['_booboo_web_hidden'](true); });
    window.addEventListener('pageshow', function() {
        Module['_booboo_web_hidden'](document.hidden);
    });
    // The back button reaches the game through history entries of this page: a back press lands
    // on the entry below, and the game hears it. WebKit (as Chromium's own back button) skips an
    // entry when the one after it was pushed without a gesture, and then leaves the page at the
    // first press; so each gesture tops the entries up to a few, pushed while it lasts, and two
    // presses in a row (back twice ends the game) still stay in the page.
    var SPARE = 3;
    var depth = function() {
        return history.state && history.state.booboo ? (history.state.depth || 1) : 0;
    };
    var topUp = function(upTo) {
        for (var d = depth() + 1; d <= upTo; ++d) history.pushState({booboo: true, depth: d}, "");
    };
    // before any gesture; where a browser honours it, back works from the start
    topUp(1);
    window.addEventListener('popstate', function() {
        if (depth() === 0) topUp(1);
        Module['_booboo_web_back']();
    });
    ['pointerdown', 'keydown', 'touchend'].forEach(function(kind) {
        window.addEventListener(kind, function() { topUp(SPARE); }, true);
    });
});
// clang-format on

void listen() {
    const char* doc = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(doc, nullptr, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(doc, nullptr, EM_FALSE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_FALSE, onTouch);
    emscripten_set_keydown_callback(doc, nullptr, EM_FALSE, onKey);
    emscripten_set_keyup_callback(doc, nullptr, EM_FALSE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
}

}  // namespace

WebInput::WebInput(const WebCanvas& canvas, WebInputCallbacks callbacks)
    : canvas_(canvas), callbacks_(std::move(callbacks)) {
    static bool pageListening = false;
    if (!pageListening) listenToPageLife();
    pageListening = true;
    current = this;
    listen();
}

void WebInput::setHidden(bool hidden) {
    // Leaving a page can give both visibilitychange and pagehide; the second report changes
    // nothing, so onBackground runs once.
    if (hidden == background_) return;
    background_ = hidden;
    if (hidden) {
        // The release of a finger may go unreported while the page is hidden, so open touches end
        // here, before the game is told.
        touches_.cancelAll();
        if (callbacks_.onBackground) callbacks_.onBackground();
    } else if (callbacks_.onForeground) {
        callbacks_.onForeground();
    }
}

void WebInput::backPressed() {
    engine().dispatcher().queueKey(KeyCode::Back);
}

}  // namespace engine::web

extern "C" {

// The pagehide and pageshow listeners call this by its exported name, possibly when no WebInput
// exists.
EMSCRIPTEN_KEEPALIVE void booboo_web_hidden(int hidden) {
    if (engine::web::current) engine::web::current->setHidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE void booboo_web_back() {
    if (engine::web::current) engine::web::current->backPressed();
}
}
