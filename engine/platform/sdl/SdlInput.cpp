#include "engine/platform/sdl/SdlInput.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

namespace {

constexpr int kMouseTouchId = 0;

void queueTouch(TouchPhase phase, int id, Vec2 point) {
    engine().dispatcher().queueTouch(phase, id, point);
}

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
    if (!window_) return;
    int pw = 0, ph = 0, ww = 0, wh = 0;
    window_->drawableSize(pw, ph);
    window_->windowSize(ww, wh);
    setSizes(pw, ph, ww, wh);
}

bool SdlInput::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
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
    float sx = windowWidth_ > 0 ? static_cast<float>(pixelWidth_) / windowWidth_ : 1.f;
    float sy = windowHeight_ > 0 ? static_cast<float>(pixelHeight_) / windowHeight_ : 1.f;
    return {x * sx, y * sy};
}

void SdlInput::handleMouse(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        // SDL also reports touches as mouse events; the finger events carry them already.
        if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        lastMouse_ = fromMouse(event.motion.x, event.motion.y);
        queueTouch(TouchPhase::Moved, kMouseTouchId, lastMouse_);
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
    lastMouse_ = fromMouse(event.button.x, event.button.y);
    if (event.type == SDL_MOUSEBUTTONDOWN && !mouseDown_) {
        mouseDown_ = true;
        queueTouch(TouchPhase::Began, kMouseTouchId, lastMouse_);
    } else if (event.type == SDL_MOUSEBUTTONUP && mouseDown_) {
        mouseDown_ = false;
        queueTouch(TouchPhase::Ended, kMouseTouchId, lastMouse_);
    }
}

// The smallest free id from 1, so ids stay small and are reused after a finger lifts.
int SdlInput::fingerId(int64_t sdlFinger, bool allocate) {
    if (auto found = fingers_.find(sdlFinger); found != fingers_.end()) return found->second;
    if (!allocate) return -1;
    int id = 1;
    while (fingerPoints_.count(id)) ++id;
    fingers_[sdlFinger] = id;
    fingerPoints_[id] = {};
    return id;
}

void SdlInput::handleFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& finger = event.tfinger;
    // Touches SDL makes up from the mouse; the mouse events carry them already.
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;
    bool down = event.type == SDL_FINGERDOWN;
    int id = fingerId(finger.fingerId, down);
    if (id < 0) return;
    Vec2 point{finger.x * pixelWidth_, finger.y * pixelHeight_};
    fingerPoints_[id] = point;
    if (down) {
        queueTouch(TouchPhase::Began, id, point);
    } else if (event.type == SDL_FINGERMOTION) {
        queueTouch(TouchPhase::Moved, id, point);
    } else {
        queueTouch(TouchPhase::Ended, id, point);
        fingers_.erase(finger.fingerId);
        fingerPoints_.erase(id);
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
            refreshSizes();
            resizeWindow({static_cast<float>(pixelWidth_), static_cast<float>(pixelHeight_)});
            break;
        }
        default:
            break;
    }
}

// Fingers still down when the app leaves would never see their end; cancel them.
void SdlInput::cancelActiveTouches() {
    if (mouseDown_) queueTouch(TouchPhase::Cancelled, kMouseTouchId, lastMouse_);
    mouseDown_ = false;
    for (const auto& [id, point] : fingerPoints_) queueTouch(TouchPhase::Cancelled, id, point);
    fingers_.clear();
    fingerPoints_.clear();
}

// Minimising and the mobile life-cycle both report leaving; only the first one counts.
void SdlInput::enterBackground() {
    if (background_) return;
    background_ = true;
    cancelActiveTouches();
    if (callbacks_.onBackground) callbacks_.onBackground();
}

void SdlInput::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (callbacks_.onForeground) callbacks_.onForeground();
}

}  // namespace engine
