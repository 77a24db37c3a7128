#include "engine/platform/sdl/DesktopMain.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "engine/automation/CommandLine.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/sdl/SdlAudio.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

// The pictures are drawn for a 3:5 portrait window; a smaller screen gets a smaller 3:5 one.
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 1000;
constexpr int kTitleBar = 40;

// The default window, shrunk in steps of 3 x 5 pixels until it fits the display's usable area
// with room for the title bar (without a display to ask, the full size).
void fitDefaultWindow(RunOptions& options) {
    int width = kDefaultWidth, height = kDefaultHeight;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            const int steps =
                std::min({kDefaultWidth / 3, usable.w / 3, (usable.h - kTitleBar) / 5});
            if (steps > 0) width = 3 * steps, height = 5 * steps;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    options.windowWidth = width;
    options.windowHeight = height;
}

double secondsBetween(uint64_t from, uint64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

void runLoop(SdlWindow& window, SdlInput& input) {
    uint64_t previous = SDL_GetPerformanceCounter();
    while (input.pollEvents()) {
        uint64_t start = SDL_GetPerformanceCounter();
        double dt = std::min(secondsBetween(previous, start), kMaxFrameSeconds);
        previous = start;
        if (input.inBackground()) {
            SDL_Delay(50);  // nothing is shown; don't spin
            continue;
        }
        runFrame(dt, true);
        window.swap();
        // Without vsync the game's animation interval paces the loop.
        const double interval = engine().director().animationInterval();
        double spent = secondsBetween(start, SDL_GetPerformanceCounter());
        if (!window.hasVsync() && spent < interval) {
            SDL_Delay(static_cast<uint32_t>((interval - spent) * 1000));
        }
    }
}

int runWithOptions(const RunOptions& options,
                   const std::function<std::unique_ptr<Application>()>& makeApp,
                   const std::string& program) {
    prepareRun(options, [](const std::string& line) { std::cout << line << std::endl; });
    std::unique_ptr<Application> app = makeApp();
    auto window =
        SdlWindow::create(options.windowWidth, options.windowHeight, app->glContextAttrs());
    if (!window) return 1;
    auto renderer = GlRenderer::create();
    if (!renderer) return 1;
    SdlAudio audio;
    SettingsStore settings(options.settingsFile.value_or(SettingsStore::defaultPath()));
    SimulatedHost host(options.host);
    int pixelWidth = 0, pixelHeight = 0;
    window->drawableSize(pixelWidth, pixelHeight);
    PlatformSession session({renderer.get(), &audio, &settings, &host},
                            {static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)},
                            [](int) { SDL_Quit(); });

    SdlInput input(window.get(), {[&] { enterBackground(*app); }, [&] { enterForeground(*app); }});
    if (!session.launch(*app, program)) return 1;
    runLoop(*window, input);
    return 0;
}

}  // namespace

int runDesktop(int argc, char** argv, std::function<std::unique_ptr<Application>()> makeApp) {
    RunOptions options;
    options.windowWidth = 0;  // 0: no --window given, fitDefaultWindow picks it
    std::string error;
    std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    if (!parseRunOptions(argc, argv, RunMode::Desktop, options, error)) {
        std::cerr << program << ": " << error << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << usage(program);
        return 0;
    }
    if (options.windowWidth == 0) fitDefaultWindow(options);
    return runWithOptions(options, makeApp, program);
}

}  // namespace engine
