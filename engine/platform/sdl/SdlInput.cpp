/*
 * Drains SDL's event queue and routes each event by its type. Mouse and finger positions are first
 * scaled to drawable pixels with the stored sizes and then go to the touch tracker, while keys are
 * queued straight on the dispatcher. Window and life-cycle events update the sizes or the
 * background flag before the matching callback runs. A quit request is remembered and ends the
 * caller's loop through the result of pollEvents.
 */
#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

namespace {

// Scancodes name physical keys, so the keyboard layout does not matter. Unknown makes handleKey
// drop the key.
KeyCode keyFor(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:
            return KeyCode::Back;
        case SDL_SCANCODE_MENU:
            return KeyCode::Menu;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Enter;
        default:
            return KeyCode::Unknown;
    }
}

}  // namespace

// The window is borrowed, not owned, and is read again on every resize, so it must outlive the
// event handling. Sizes are read here so that the first touch is scaled correctly before any
// resize event.
SdlInput::SdlInput(const SdlWindow* window, SdlInputCallbacks callbacks)
    : window_(window), callbacks_(std::move(callbacks)) {
    refreshSizes();
}

void SdlInput::setSizes(int pixelWidth, int pixelHeight, int windowWidth, int windowHeight) {
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
}

void SdlInput::refreshSizes() {
    // Without a window the sizes last given to setSizes stay in force, even through a resize
    // event.
    if (!window_) return;
    int pw = 0, ph = 0, ww = 0, wh = 0;
    window_->drawableSize(pw, ph);
    window_->windowSize(ww, wh);
    setSizes(pw, ph, ww, wh);
}

bool SdlInput::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    // A quit does not cut the loop short: events queued behind it are still handled. The flag is
    // not cleared, so later calls return false too.
    return !quit_;
}

void SdlInput::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
            handleMouse(event);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(event);
            break;
        // Keys act on release; presses are ignored, so the repeats SDL sends for a held key queue
        // nothing.
        case SDL_KEYUP:
            handleKey(event);
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_QUIT:
            quit_ = true;
            break;
        default:
            break;
    }
}

Vec2 SdlInput::fromMouse(int x, int y) const {
    // With a 1600 pixel drawable in an 800 unit window the scale is 2, so a mouse x of 100 becomes
    // 200. A size not known yet gives scale 1 instead of a division by zero.
    float sx = windowWidth_ > 0 ? static_cast<float>(pixelWidth_) / windowWidth_ : 1.f;
    float sy = windowHeight_ > 0 ? static_cast<float>(pixelHeight_) / windowHeight_ : 1.f;
    return {x * sx, y * sy};
}

void SdlInput::handleMouse(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        // SDL also reports touches as mouse events; the finger events carry them already.
        if (event.motion.which == SDL_TOUCH_MOUSEID) return;
        touches_.mouseMove(fromMouse(event.motion.x, event.motion.y));
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
    Vec2 point = fromMouse(event.button.x, event.button.y);
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        touches_.mouseDown(point);
    } else {
        touches_.mouseUp(point);
    }
}

void SdlInput::handleFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // Touches SDL makes up from the mouse; the mouse events carry them already.
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;
    // SDL gives finger positions as fractions of the window, so 0.5 across a 1600 pixel drawable
    // is 800; the mouse scale does not apply.
    Vec2 point{finger.x * pixelWidth_, finger.y * pixelHeight_};
    if (event.type == SDL_FINGERDOWN) {
        touches_.fingerDown(finger.fingerId, point);
    } else if (event.type == SDL_FINGERMOTION) {
        touches_.fingerMove(finger.fingerId, point);
    } else {
        touches_.fingerUp(finger.fingerId, point);
    }
}

void SdlInput::handleKey(const SDL_Event& event) {
    KeyCode key = keyFor(event.key.keysym.scancode);
    if (key != KeyCode::Unknown) engine().dispatcher().queueKey(key);
}

void SdlInput::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The sizes come first, because the director, the callback and later touches all use
            // the new values.
            refreshSizes();
            resizeWindow({static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_)});
            if (callbacks_.onResize) callbacks_.onResize(pixelWidth_, pixelHeight_);
            break;
        }
        default:
            break;
    }
}

// Minimising and the mobile life-cycle both report leaving; only the first one counts.
void SdlInput::enterBackground() {
    if (background_) return;
    background_ = true;
    // Touches still down are cancelled before the callback, since their releases may not arrive
    // while the window is away.
    touches_.cancelAll();
    if (callbacks_.onBackground) callbacks_.onBackground();
}

void SdlInput::enterForeground() {
    // SDL also reports a window as restored when it leaves the maximised state; without this check
    // that would count as a return that had no departure.
    if (!background_) return;
    background_ = false;
    if (callbacks_.onForeground) callbacks_.onForeground();
}

}  // namespace engine
