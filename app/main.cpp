// The booboo program: the game in a desktop window, or headless (--headless) on a virtual
// clock driven by an automation script; in the browser, the game in the page. Built with
// BOOBOO_NULL_BACKEND it is booboo-null, the game on the null backend (no window, no sound).
#include <cstring>
#include <memory>

#include "app/AppDelegate.h"
#include "scenekit/HostMethods.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/web/WebMain.h"
#elif defined(BOOBOO_NULL_BACKEND)
#include "engine/platform/null/NullMain.h"
#else
#include "engine/platform/headless/HeadlessMain.h"
#include "engine/platform/sdl/DesktopMain.h"
#endif

namespace {

// The platform's handle on the one delegate, which the entry function keeps for the whole run.
class DelegateLink : public engine::Application {
  public:
    engine::GLContextAttrs glContextAttrs() override { return appDelegate()->glContextAttrs(); }
    bool applicationDidFinishLaunching() override {
        return appDelegate()->applicationDidFinishLaunching();
    }
    void applicationDidEnterBackground() override {
        appDelegate()->applicationDidEnterBackground();
    }
    void applicationWillEnterForeground() override {
        appDelegate()->applicationWillEnterForeground();
    }
};

std::unique_ptr<engine::Application> makeApplication() {
    return std::make_unique<DelegateLink>();
}

// What every backend is handed: the game, and the host methods it calls.
const engine::AppEntry kGame{makeApplication, hostmethods::kAll};

#if !defined(__EMSCRIPTEN__) && !defined(BOOBOO_NULL_BACKEND)
bool wantsHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) return true;
    }
    return false;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    gameEntry();
#ifdef __EMSCRIPTEN__
    return engine::web::runWeb(argc, argv, kGame);
#elif defined(BOOBOO_NULL_BACKEND)
    return engine::runNull(argc, argv, kGame);
#else
    if (!wantsHeadless(argc, argv)) return engine::runDesktop(argc, argv, kGame);
    return engine::runHeadless(argc, argv, kGame);
#endif
}
