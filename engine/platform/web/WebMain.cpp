#include "engine/platform/web/WebMain.h"

#include <emscripten.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>

#include "engine/audio/RecordingAudio.h"
#include "engine/automation/CommandLine.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/VirtualClockRun.h"
#include "engine/platform/web/WebAudio.h"
#include "engine/platform/web/WebCanvas.h"
#include "engine/platform/web/WebInput.h"
#include "engine/platform/web/WebPage.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine::web {
namespace {

constexpr const char* kProgram = "booboo";
// The test mode's settings start empty with every page load, as a headless run's do.
constexpr const char* kTestSettings = "/tmp/booboo-settings.txt";
constexpr const char* kLiveSettings = "/persist/settings.txt";

void printLine(const std::string& line) {
    std::cout << line << '\n';
}

// The host's lines tell a test what the host was asked; a player's console has no use for them.
void printLineButHost(const std::string& line) {
    if (line.find("] host: ") == std::string::npos) printLine(line);
}

int runTestMode(const RunOptions& options, const ApplicationFactory& makeApp) {
    std::ifstream script(*options.script);
    if (!script) {
        std::cerr << kProgram << ": --script: cannot read '" << *options.script << "'" << std::endl;
        pageScriptFinished(2);
        return 2;
    }
    prepareRun(options, printLine);
    std::unique_ptr<Application> app = makeApp();
    Size window{static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)};
    std::unique_ptr<WebCanvas> canvas = WebCanvas::create(window);
    std::unique_ptr<GlRenderer> gl = canvas ? GlRenderer::create() : nullptr;
    NullRenderer noDrawing;
    RecordingAudio audio;
    SettingsStore settings(options.settingsFile.value_or(kTestSettings));
    SimulatedHost host(options.host);
    PlatformSession session(
        {gl ? static_cast<Renderer*>(gl.get()) : &noDrawing, &audio, &settings, &host}, window,
        [](int status) {
            std::cout.flush();
            pageScriptFinished(status);
        });
    int status = 1;
    if (session.launch(*app, kProgram)) {
        pageStarted();
        status = runScript(*app, gl.get(), options.fps, script, std::cout, std::cerr,
                           options.drawEveryFrame);
    }
    std::cout.flush();
    pageScriptFinished(status);
    return status;
}

// The game as a child plays it. It lives as long as the page: nothing here ever ends it but
// the game ending the application.
class LiveGame {
  public:
    LiveGame(const RunOptions& options, std::unique_ptr<Application> app,
             std::unique_ptr<WebCanvas> canvas, std::unique_ptr<GlRenderer> renderer)
        : app_(std::move(app)),
          canvas_(std::move(canvas)),
          renderer_(std::move(renderer)),
          settings_(options.settingsFile.value_or(kLiveSettings)),
          host_(options.host) {
        settings_.setSavedHandler([this] { storage_.persist(); });
        session_.emplace(PlatformServices{renderer_.get(), &audio_, &settings_, &host_},
                         canvas_->pixels(), [](int status) {
                             emscripten_cancel_main_loop();
                             std::cout.flush();
                             pageEnded(status);
                         });
        input_.emplace(*canvas_,
                       WebInputCallbacks{[this] { toBackground(); }, [this] { toForeground(); }});
    }

    bool launch() { return session_->launch(*app_, kProgram); }

    // The first frame is drawn at once rather than on the page's next animation frame.
    void run() {
        previous_ = emscripten_get_now();
        frame();
        emscripten_set_main_loop_arg([](void* game) { static_cast<LiveGame*>(game)->frame(); },
                                     this, 0, false);
    }

  private:
    void frame() {
        double now = emscripten_get_now();
        // A display faster than the game's animation interval (a 120 Hz tablet) skips the
        // refreshes that come too early; 0.6 of the interval leaves room for the callback's
        // jitter and keeps a 90 Hz display at its own rate.
        const double intervalMs = engine().director().animationInterval() * 1000.0;
        if (shown_ && now - previous_ < 0.6 * intervalMs) return;
        double dt = std::clamp((now - previous_) / 1000.0, 0.0, kMaxFrameSeconds);
        previous_ = now;
        if (input_->inBackground()) return;
        if (canvas_->followLayout()) resizeWindow(canvas_->pixels());
        runFrame(dt, true);
        if (!shown_) pageStarted();
        shown_ = true;
    }

    void toBackground() {
        audio_.pauseAll();
        enterBackground(*app_);
    }

    void toForeground() {
        enterForeground(*app_);
        audio_.resumeAll();
        previous_ = emscripten_get_now();
    }

    std::unique_ptr<Application> app_;
    std::unique_ptr<WebCanvas> canvas_;
    std::unique_ptr<GlRenderer> renderer_;
    WebAudio audio_;
    WebStorage storage_;
    SettingsStore settings_;
    SimulatedHost host_;
    std::optional<PlatformSession> session_;  // after the services: it ends before them
    std::optional<WebInput> input_;
    double previous_ = 0;
    bool shown_ = false;
};

int startLive(const RunOptions& options, const ApplicationFactory& makeApp) {
    prepareRun(options, printLineButHost);
    std::unique_ptr<Application> app = makeApp();
    std::unique_ptr<WebCanvas> canvas = WebCanvas::create({});
    std::unique_ptr<GlRenderer> renderer = canvas ? GlRenderer::create() : nullptr;
    if (!renderer) {
        std::cerr << kProgram << ": no WebGL context" << std::endl;
        pageFailed("webgl");
        return 1;
    }
    static LiveGame* game = nullptr;
    game = new LiveGame(options, std::move(app), std::move(canvas), std::move(renderer));
    if (!game->launch()) {
        pageFailed("crash");
        return 1;
    }
    game->run();
    return 0;
}

}  // namespace

int runWeb(int argc, char** argv, ApplicationFactory makeApp) {
    RunOptions options;
    std::string error;
    // The page passes the headless options; --script selects the test mode.
    if (!parseRunOptions(argc, argv, RunMode::Headless, options, error)) {
        std::cerr << kProgram << ": " << error << std::endl;
        pageFailed("crash");
        return 2;
    }
    if (options.script) return runTestMode(options, makeApp);
    return startLive(options, makeApp);
}

}  // namespace engine::web
