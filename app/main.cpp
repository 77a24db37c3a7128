// The booboo program: the game in a desktop window, or headless (--headless) on a virtual
// clock driven by an automation script.
#include <cstring>
#include <memory>

#include "app/AppDelegate.h"
#include "engine/platform/headless/HeadlessMain.h"
#if __has_include("engine/platform/sdl/DesktopMain.h")
#include "engine/platform/sdl/DesktopMain.h"
#define BOOBOO_HAS_DESKTOP 1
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

bool wantsHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    gameEntry();
#ifdef BOOBOO_HAS_DESKTOP
    if (!wantsHeadless(argc, argv)) return engine::runDesktop(argc, argv, makeApplication);
#else
    (void)wantsHeadless;
#endif
    return engine::runHeadless(argc, argv, makeApplication);
}
