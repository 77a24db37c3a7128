// The desktop input backend: SDL events made by hand (SDL itself is never initialised) go
// through SdlInput::handle and come out of the engine's dispatcher as touches and keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"
#include "engine/platform/sdl/SdlInput.h"
#include "tests/support/FreshRuntime.h"

namespace {

using engine::KeyCode;
using engine::SdlInput;

constexpr double kDt = 1.0 / 60.0;

// Drawable 400x800 pixels over a window of 200x400 mouse units: mouse points double.
constexpr int kPixelWidth = 400, kPixelHeight = 800;
// Half the drawable in both directions, so a mouse position passed on without scaling would show
// up as a wrong number in the expected lines.
constexpr int kWindowWidth = 200, kWindowHeight = 400;

// The position is in window units, as SDL reports it. A which of 0 stands for an ordinary mouse;
// SDL_TOUCH_MOUSEID there marks an event SDL made from a finger.
SDL_Event mouseButton(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT,
                      uint32_t which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Finger positions are fractions of the window, not pixels: 0.25, 0.5 comes out as 100,400 on the
// 400x800 drawable. The device is SDL_MOUSE_TOUCHID when SDL made the touch from the mouse.
SDL_Event finger(uint32_t type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The scancode is filled in but not the keycode, so the tests hold the input to mapping keys by
// scancode.
SDL_Event key(uint32_t type, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    return e;
}

// The size fields are left unset: a resize test has to give the new size through setSizes.
SDL_Event windowEvent(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event appEvent(uint32_t type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Events go in through handle(), wait in the engine's queue, and reach the listeners when
// deliver() steps a frame. The listeners write down what they get, so a test compares the whole
// sequence, including anything that should not have come.
class SdlInputTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        engine::events().setSink([](const std::string&) {});
        auto& director = engine::engine().director();
        director.setPlatformWindowSize({kPixelWidth, kPixelHeight});
        scene = engine::Scene::create();
        director.runWithScene(scene);
        engine::TouchListener touches;
        touches.onBegan = [this](engine::Touch& t) {
            record("began", t);
            return true;
        };
        touches.onMoved = [this](engine::Touch& t) { record("moved", t); };
        touches.onEnded = [this](engine::Touch& t) { record("ended", t); };
        touches.onCancelled = [this](engine::Touch& t) { record("cancelled", t); };
        engine::engine().dispatcher().addTouchListener(touches, scene.get());
        engine::KeyboardListener keys;
        keys.onKeyReleased = [this](KeyCode k) { seenKeys.push_back(k); };
        engine::engine().dispatcher().addKeyboardListener(keys, scene.get());

        engine::SdlInputCallbacks callbacks;
        callbacks.onBackground = [this] { ++backgrounds; };
        callbacks.onForeground = [this] { ++foregrounds; };
        input = std::make_unique<SdlInput>(nullptr, callbacks);
        // Sizes are given by hand as there is no real window; mouse positions are scaled by their
        // ratio, finger positions by the drawable size.
        input->setSizes(kPixelWidth, kPixelHeight, kWindowWidth, kWindowHeight);
    }
    // The input goes first, while the runtime it was working with is still the one from SetUp.
    void TearDown() override {
        input.reset();
        FreshRuntime::TearDown();
    }

    // Writes a touch as phase, id and position, such as "began0@20,40". The cast drops fractions,
    // so the tests use positions that land on whole pixels.
    void record(const char* phase, const engine::Touch& t) {
        engine::Vec2 p = t.locationInView();
        seen.push_back(std::string(phase) + std::to_string(t.id()) + "@" +
                       std::to_string(static_cast<int>(p.x)) + "," +
                       std::to_string(static_cast<int>(p.y)));
    }
    // Delivers what the input queued; returns the touch lines and forgets them.
    std::vector<std::string> deliver() {
        engine::engine().stepFrame(kDt);
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    void handle(const SDL_Event& e) { input->handle(e); }

    std::shared_ptr<engine::Scene> scene;
    std::unique_ptr<SdlInput> input;
    std::vector<std::string> seen;
    // Unlike the touch lines, these are not cleared by deliver() and add up over a test.
    std::vector<KeyCode> seenKeys;
    int backgrounds = 0, foregrounds = 0;
};

using Lines = std::vector<std::string>;

TEST_F(SdlInputTest, LeftMouseButtonIsTouchZeroInDrawablePixels) {
    handle(mouseMotion(5, 5));  // hovering is not a touch
    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    handle(mouseMotion(30, 40));
    // Had this press counted, a second began or a move at 62,82 would appear in the list below.
    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 31, 41));  // a second down while held adds nothing
    handle(mouseButton(SDL_MOUSEBUTTONUP, 50, 60));
    handle(mouseMotion(70, 80));
    EXPECT_EQ(deliver(), (Lines{"began0@20,40", "moved0@60,80", "ended0@100,120"}));

    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT));
    handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 20, SDL_BUTTON_RIGHT));
    EXPECT_EQ(deliver(), Lines{});
}

// Id 0 belongs to the mouse, so fingers start at 1 whatever number SDL gives them. Here 7001 gets
// 1 and 42 gets 2; when 7001 lifts, finger 9 takes 1 while 42 keeps 2 until its own release.
TEST_F(SdlInputTest, FingersGetTheSmallestFreeIdFromOneAndReuseIt) {
    handle(finger(SDL_FINGERDOWN, 7001, 0.25f, 0.5f));
    handle(finger(SDL_FINGERDOWN, 42, 0.5f, 0.25f));
    handle(finger(SDL_FINGERMOTION, 7001, 0.5f, 0.5f));
    handle(finger(SDL_FINGERUP, 7001, 0.5f, 0.75f));
    handle(finger(SDL_FINGERDOWN, 9, 1.0f, 1.0f));  // takes the id the first finger left
    handle(finger(SDL_FINGERUP, 42, 0.5f, 0.25f));
    handle(finger(SDL_FINGERUP, 9, 1.0f, 1.0f));
    EXPECT_EQ(deliver(),
              (Lines{"began1@100,400", "began2@200,200", "moved1@200,400", "ended1@200,600",
                     "began1@400,800", "ended2@200,200", "ended1@400,800"}));

    // A finger SDL never reported as down is not a touch.
    handle(finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f));
    handle(finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
    EXPECT_EQ(deliver(), Lines{});
}

// SDL can mirror a finger as a mouse and a mouse as a finger. Taking both would turn one contact
// into two touches, so the copies are told apart by their special device ids and dropped.
TEST_F(SdlInputTest, MouseEventsMadeFromTouchesAndTouchesMadeFromTheMouseAreIgnored) {
    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    handle(mouseMotion(30, 40, SDL_TOUCH_MOUSEID));
    handle(mouseButton(SDL_MOUSEBUTTONUP, 30, 40, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    handle(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    handle(finger(SDL_FINGERUP, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    EXPECT_EQ(deliver(), Lines{});

    // While a synthetic press was ignored, the real mouse still works.
    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    // The real button is down at this moment, so a check of the held state alone would let this
    // through as a move to 22,42.
    handle(mouseMotion(11, 21, SDL_TOUCH_MOUSEID));
    handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 20));
    EXPECT_EQ(deliver(), (Lines{"began0@20,40", "ended0@20,40"}));
}

TEST_F(SdlInputTest, EscapeAndTheAndroidBackKeyAreBackOnRelease) {
    handle(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));  // presses are not reported
    handle(key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    handle(key(SDL_KEYUP, SDL_SCANCODE_AC_BACK));
    handle(key(SDL_KEYUP, SDL_SCANCODE_A));  // keys the engine has no code for
    handle(key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    // Keys are queued like touches and reach the listener in this step; the touch lines it returns
    // are not needed.
    deliver();
    EXPECT_EQ(seenKeys, (std::vector<KeyCode>{KeyCode::Back, KeyCode::Back, KeyCode::Enter}));
}

TEST_F(SdlInputTest, LeavingIsReportedOnceAndCancelsTheTouchesStillDown) {
    handle(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20));
    handle(finger(SDL_FINGERDOWN, 55, 0.5f, 0.5f));
    handle(finger(SDL_FINGERMOTION, 55, 0.25f, 0.25f));
    // Takes away the began and moved lines, leaving the next check with the cancels alone.
    deliver();

    // Minimising and the mobile life-cycle both say the app leaves.
    handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // The input is already in the background, so this second signal must not call back or cancel
    // again.
    handle(appEvent(SDL_APP_WILLENTERBACKGROUND));
    // Checked before deliver(): the callback runs inside handle(), while the cancels wait for the
    // next frame. Each cancel carries the last known position, for the finger the one it moved to,
    // 0.25 of 400x800 or 100,200.
    EXPECT_EQ(backgrounds, 1);
    EXPECT_TRUE(input->inBackground());
    EXPECT_EQ(deliver(), (Lines{"cancelled0@20,40", "cancelled1@100,200"}));

    // The cancelled touches are over: their late ups are not reported.
    handle(mouseButton(SDL_MOUSEBUTTONUP, 10, 20));
    handle(finger(SDL_FINGERUP, 55, 0.25f, 0.25f));
    EXPECT_EQ(deliver(), Lines{});

    handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    // Coming back is also signalled twice and counted once.
    handle(appEvent(SDL_APP_DIDENTERFOREGROUND));
    EXPECT_EQ(foregrounds, 1);
    EXPECT_FALSE(input->inBackground());

    // A second trip away counts again, and with nothing down there is nothing to cancel: not
    // even a queued cancel the dispatcher would drop (a recording writes every queued event).
    int queued = 0;
    engine::engine().dispatcher().setQueueObserver(
        [&](const engine::EventDispatcher::QueuedEvent&) { ++queued; });
    handle(appEvent(SDL_APP_WILLENTERBACKGROUND));
    EXPECT_EQ(backgrounds, 2);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(deliver(), Lines{});
    // The observer holds a reference to the local counter, so it is removed before the test
    // returns.
    engine::engine().dispatcher().setQueueObserver(nullptr);
}

// The director must get the drawable size, 300x600, and not the window's 150x300. A view is set
// first so that the change can be seen there too.
TEST_F(SdlInputTest, ResizeTellsTheDirectorAndQuitIsRemembered) {
    auto& director = engine::engine().director();
    director.setOpenGLView(director.createView("gameView"));
    input->setSizes(300, 600, 150, 300);
    handle(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_FLOAT_EQ(director.openGLView()->frameSize().width, 300);
    EXPECT_FLOAT_EQ(director.openGLView()->frameSize().height, 600);
    // Without a view the director answers from its own platform size, which SetUp made 400x800;
    // reading 300x600 shows the resize reached that as well.
    director.setOpenGLView(nullptr);
    engine::Size window = director.winSizeInPixels();
    EXPECT_FLOAT_EQ(window.width, 300);
    EXPECT_FLOAT_EQ(window.height, 600);

    EXPECT_FALSE(input->quitRequested());
    // Quitting sets a flag for the caller to ask about; the event itself ends nothing here.
    handle(appEvent(SDL_QUIT));
    EXPECT_TRUE(input->quitRequested());
}

}  // namespace
