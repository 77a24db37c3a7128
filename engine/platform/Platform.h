// The platform contract: what a backend (the desktop window in sdl/, the headless runner in
// headless/, the browser page in web/, the host over JNI in jni/, and null/, the template a new
// backend starts from) provides so that the engine and the game run on it, and the steps every
// backend takes in the same order. Backends include this; the engine core and the game never do.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/host/HostMethod.h"

namespace engine {

// What a program hands the backend it runs on (app/main.cpp for the game): how to make its
// application, and the host methods it calls, which the simulated host answers and the command
// line names.
using ApplicationFactory = std::function<std::unique_ptr<Application>()>;
struct AppEntry {
    ApplicationFactory makeApp;
    HostMethods hostMethods;
};

class AudioEngine;
class JavaBridge;
class Renderer;
class SettingsStore;

// What a backend owns for the whole run and plugs into the engine before the game starts.
struct PlatformServices {
    // GL context: made first, current on this thread for the whole run. The renderer draws
    // into the window's framebuffer (a NullRenderer when there is no GL at all).
    Renderer* renderer = nullptr;
    // Audio device: SDL_mixer on the desktop, a recorder writing event lines headless.
    AudioEngine* audio = nullptr;
    // The player's saved switches.
    SettingsStore* settings = nullptr;
    // Host: the host application's methods (the Java native interface on Android, a simulated
    // host elsewhere).
    JavaBridge* host = nullptr;
};

// Step 1: install the services and tell the director the window's size in pixels.
inline void installPlatform(const PlatformServices& services, Size windowPixels) {
    Engine& e = engine();
    e.setRenderer(services.renderer);
    e.setAudio(services.audio);
    e.setSettings(services.settings);
    e.setJavaBridge(services.host);
    e.director().setPlatformWindowSize(windowPixels);
}

// Step 2: launch the application at frame 0; false when it could not start.
inline bool launchApplication(Application& app) {
    return app.applicationDidFinishLaunching();
}

// Step 3, input events: the backend queues what the device reports, in window pixels with the
// origin at the top left, as engine().dispatcher().queueTouch(phase, id, point) and
// queueKey(KeyCode::Back) for the back or escape key. They are delivered in the next frame.

// Step 3, resizing: a resized window, a turned phone or a new pixel ratio gives the director the
// new size in pixels; the design resolution stays as the game set it and is fitted to it.
inline void resizeWindow(Size pixels) {
    engine().director().setPlatformWindowSize(pixels);
    if (View* view = engine().director().openGLView()) view->setFrameSize(pixels);
}

// Step 4, the frame callback, once per frame: dt is 1/fps on the virtual clock headless, the
// measured time clamped to kMaxFrameSeconds on a device. Drawing may be skipped when nothing is
// shown.
// A long stall (a dragged window, a debugger, a page coming back) must not turn into one giant
// step.
constexpr double kMaxFrameSeconds = 1.0 / 15.0;
inline void runFrame(double dt, bool draw) {
    engine().stepFrame(dt);
    if (draw) engine().drawFrame();
}

// Step 5, lifecycle: going to the background pauses timers and actions, coming back resumes
// them; the application hears of both.
inline void enterBackground(Application& app) {
    engine().pause();
    app.applicationDidEnterBackground();
}
inline void enterForeground(Application& app) {
    app.applicationWillEnterForeground();
    engine().resume();
}

// The browser backend (web/) fits the same steps: the page's animation callback is the frame
// callback (runFrame with the measured dt), the packaged files are preloaded into the folder the
// AssetLocator reads before step 2, and because the page may start sound only after the first
// touch, its AudioEngine remembers music started earlier and begins it on that touch.

// Step 6, the end: the backend installs engine().setExitHandler() to release what it must
// (buffered output, the window) before the process leaves with the game's status. Before
// destroying its services it releases the scenes, which hold textures of the renderer.
inline void shutDownPlatform() {
    engine().director().releaseScenes();
    installPlatform({}, engine().director().winSizeInPixels());
}

}  // namespace engine
