#include "engine/platform/sdl/DesktopMain.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "engine/automation/CommandLine.h"
#include "engine/base/Utf8.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/RecordModeAudio.h"
#include "engine/platform/sdl/DesktopRecording.h"
#include "engine/platform/sdl/SdlAudio.h"
#include "engine/platform/sdl/SdlInput.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/platform/sdl/SessionBus.h"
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

// Only drivers that show a window. Without a display SDL would fall back to one that draws
// nowhere, and the game would play on where nobody can see it. SDL_VIDEODRIVER in the
// environment still picks any driver.
constexpr const char* kWindowDrivers = "x11,wayland";

// Video for as long as it lives, or one line on standard error saying there is no display.
class VideoStart {
  public:
    explicit VideoStart(const std::string& program) {
        // Set but empty, SDL_VIDEODRIVER would have SDL try every driver, the windowless too.
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        if (!chosen || !*chosen) {
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, kWindowDrivers, SDL_HINT_OVERRIDE);
        }
        settleSessionBus();  // SDL's video asks for the session bus
        started_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!started_) {
            std::cerr << program << ": no window can be shown: no x11 or wayland display here "
                      << "(SDL_VIDEODRIVER picks another driver)" << std::endl;
        }
    }
    ~VideoStart() {
        if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    VideoStart(const VideoStart&) = delete;
    VideoStart& operator=(const VideoStart&) = delete;
    bool started() const { return started_; }

  private:
    bool started_ = false;
};

// SDL's steady clock, in seconds, for the frame pacer.
double now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Measured frame times normally; 1/fps for every frame when recording, since the replay runs
// that clock.
void runLoop(SdlWindow& window, SdlInput& input, std::optional<int> fixedFps,
             const std::function<void()>& afterFrame) {
    FramePacer pacer(now(), fixedFps);
    while (input.pollEvents()) {
        if (input.inBackground()) {
            SDL_Delay(50);  // nothing is shown; don't spin
            pacer.restart(now());
            continue;
        }
        runFrame(pacer.frameStarts(now()), true);
        if (afterFrame) afterFrame();
        window.swap();
        double rest = pacer.restAfterFrame(now(), window.hasVsync());
        if (rest > 0) SDL_Delay(static_cast<uint32_t>(rest * 1000));
    }
}

// In record mode the settings start from the defaults in memory, so the replay starts alike.
SettingsStore makeSettings(const RunOptions& options) {
    if (options.settingsFile) return SettingsStore(*options.settingsFile);
    return options.record ? SettingsStore() : SettingsStore(SettingsStore::defaultPath());
}

SdlInputCallbacks lifecycle(Application& app, DesktopRecording* recording) {
    if (!recording) return {[&] { enterBackground(app); }, [&] { enterForeground(app); }, {}};
    return {[&app, recording] {
                recording->background();
                enterBackground(app);
            },
            [&app, recording] {
                recording->foreground();
                enterForeground(app);
            },
            [recording](int width, int height) { recording->resized(width, height); }};
}

int runWithOptions(const RunOptions& options, const ApplicationFactory& makeApp,
                   const std::string& program) {
    std::unique_ptr<DesktopRecording> recording;
    if (options.record) {
        std::string error;
        recording = DesktopRecording::open(*options.record, error);
        if (!recording) {
            std::cerr << program << ": " << printable(error) << std::endl;
            return 2;
        }
    }
    prepareRun(options, [](const std::string& line) { std::cout << line << std::endl; });
    std::unique_ptr<Application> app = makeApp();
    std::string windowError;
    auto window = SdlWindow::create(options.windowWidth, options.windowHeight,
                                    app->glContextAttrs(), "Boo-Boo Clinic", &windowError);
    if (!window) {
        std::cerr << program << ": no window can be shown: " << printable(windowError) << std::endl;
        if (recording) recording->discard();
        return 1;
    }
    auto renderer = GlRenderer::create(SDL_GL_GetProcAddress);
    if (!renderer) {
        std::cerr << program << ": no window can be shown: OpenGL ES 2 does not start" << std::endl;
        if (recording) recording->discard();
        return 1;
    }
    // Opens on a thread while the launch and the first frame go on; the frames take it up.
    SdlAudio device;
    RecordModeAudio recordedAudio(device);
    AudioEngine* audio = recording ? static_cast<AudioEngine*>(&recordedAudio) : &device;
    SettingsStore settings = makeSettings(options);
    SimulatedHost host(options.host);
    int pixelWidth = 0, pixelHeight = 0;
    window->drawableSize(pixelWidth, pixelHeight);
    PlatformSession session({renderer.get(), audio, &settings, &host},
                            {static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)},
                            [&recording, &device](int) {
                                if (recording) recording->gameEnded();
                                device.waitForDevice();  // no open left inside SDL as it quits
                                SDL_Quit();
                            });

    SdlInput input(window.get(), lifecycle(*app, recording.get()));
    if (recording) recording->start(options, *window, program);
    if (!session.launch(*app, program)) return 1;
    std::function<void()> afterFrame = [&recording, &device] {
        device.update();
        if (recording) recording->frameRan();
    };
    runLoop(*window, input, recording ? std::optional(options.fps) : std::nullopt, afterFrame);
    if (recording && !recording->windowClosed(std::cout)) {
        std::cerr << program << ": --record: " << printable(recording->incomplete()) << std::endl;
        return 2;
    }
    return 0;
}

}  // namespace

int runDesktop(int argc, char** argv, const AppEntry& entry) {
    RunOptions options;
    options.windowWidth = 0;  // 0: no --window given, fitDefaultWindow picks it
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    if (auto status = readCommandLine(argc, argv, RunMode::Desktop, entry, program, options)) {
        return *status;
    }
    VideoStart video(program);
    if (!video.started()) return 1;
    if (options.windowWidth == 0) fitDefaultWindow(options);
    return runWithOptions(options, entry.makeApp, program);
}

}  // namespace engine
