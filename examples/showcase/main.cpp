// The showcase's entry point: `--headless` runs it on the virtual clock under a script,
// anything else opens a window.
#include <cstring>

#include "engine/platform/headless/HeadlessMain.h"
#include "engine/platform/sdl/DesktopMain.h"
#include "examples/showcase/Showcase.h"

int main(int argc, char** argv) {
    // The showcase calls no host method.
    const engine::AppEntry showcase{[] { return std::make_unique<showcase::ShowcaseApp>(); }, {}};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            return engine::runHeadless(argc, argv, showcase);
    }
    return engine::runDesktop(argc, argv, showcase);
}
