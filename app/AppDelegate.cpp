/*
 * Keeps one application delegate in a function-local static and carries out its launch and pause
 * callbacks. gameEntry fills that owner and has to run before appDelegate returns anything but
 * null. The launch callback gets its view through gameView, which creates it on first use, so
 * checkDevice measures the same view that later receives the design size. The splash scene starts
 * last, once the view, the flags and isIphone5 are set.
 */
#include "app/AppDelegate.h"

#include <array>
#include <cstdio>
#include <memory>

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "menus/SplashActivity.h"
#include "scenekit/Globals.h"
#include "scenekit/SceneFrame.h"

namespace {

// Built on the first call, so the owner exists however early gameEntry runs.
std::unique_ptr<AppDelegate>& delegateOwner() {
    static std::unique_ptr<AppDelegate> owner;
    return owner;
}

struct DeviceClass {
    float width, height;
    const char* name;
    bool tallScreen;
};

// Compared in this order, each size in both orientations; the first match wins.
constexpr std::array<DeviceClass, 5> kDeviceClasses{{
    {2048, 1536, "I PAD AIR or RETINA", false},
    {960, 640, "IPHONE 4", false},
    {1136, 640, "IPHONE 5 or 5s", true},
    {1334, 750, "IPHONE 6", true},
    {2208, 1242, "IPHONE 6+", true},
}};

constexpr std::array<const char*, 3> kRunFlags{"Level2", "Level3", "View Scale"};

engine::View& gameView() {
    engine::Director& director = engine::engine().director();
    if (!director.openGLView()) director.setOpenGLView(director.createView("gameView"));
    return *director.openGLView();
}

}  // namespace

void gameEntry() {
    std::fprintf(stderr, "D/main: game library loaded\n");
    delegateOwner() = std::make_unique<AppDelegate>();
}

AppDelegate* appDelegate() {
    return delegateOwner().get();
}

engine::GLContextAttrs AppDelegate::glContextAttrs() {
    return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
}

bool AppDelegate::applicationDidFinishLaunching() {
    registerGlobalsForDump();
    engine::Director& director = engine::engine().director();
    engine::View& view = gameView();
    checkDevice();

    director.setDisplayStats(false);
    director.setProjection2D();
    director.setAnimationInterval(1.0 / 60);

    // A square window counts as portrait: 1136x640 gets 1024x768, while 640x1136 and 800x800 get
    // 768x1024.
    const engine::Size window = view.frameSize();
    if (window.width > window.height) {
        view.setDesignResolutionSize(1024, 768);
    } else {
        view.setDesignResolutionSize(768, 1024);
    }

    // Without a settings store the flags are skipped and the launch goes on.
    if (engine::SettingsStore* settings = engine::engine().settings()) {
        for (const char* key : kRunFlags) settings->setBool(key, false);
    }

    // Every device gets the tall-screen layout, whatever checkDevice found.
    engine::log("Iphone True");
    isIphone5 = true;

    director.runWithScene(SceneFrame::createScene<SplashActivity>());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    engine::engine().pause();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::engine().resume();
}

// Sizes are compared exactly, so 1136x640 and 640x1136 both give "IPHONE 5 or 5s", but 1135x640
// keeps the default "IPAD". isIphone5 is only raised here, never cleared, so a second call cannot
// undo an earlier match.
void AppDelegate::checkDevice() {
    const engine::Size window = gameView().frameSize();
    const char* deviceClass = "IPAD";
    for (const DeviceClass& device : kDeviceClasses) {
        const bool matches = (window.width == device.width && window.height == device.height) ||
                             (window.width == device.height && window.height == device.width);
        if (!matches) continue;
        deviceClass = device.name;
        if (device.tallScreen) isIphone5 = true;
        break;
    }
    engine::log("Device : %s \nWinSize :-> Width : %0.2f || Height : %0.2f", deviceClass,
                static_cast<double>(window.width), static_cast<double>(window.height));
}
