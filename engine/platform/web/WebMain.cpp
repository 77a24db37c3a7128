#include "engine/platform/web/WebMain.h"

#include <emscripten.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "engine/audio/RecordingAudio.h"
#include "engine/automation/CommandLine.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/RecordModeAudio.h"
#include "engine/platform/VirtualClockRun.h"
#include "engine/platform/web/WebAudio.h"
#include "engine/platform/web/WebCanvas.h"
#include "engine/platform/web/WebInput.h"
#include "engine/platform/web/WebPage.h"
#include "engine/platform/web/WebRecording.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine::web {
namespace {

// The page's argv[0] is a placeholder: the program keeps its own name.
const std::string kProgram = programName(nullptr);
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

// The recording of the live session, when the page records one.
WebRecording* liveRecording = nullptr;

// A recorded session starts from the defaults in memory, as its replay does.
SettingsStore liveSettings(const RunOptions& options) {
    if (!options.settingsFile && options.record) return SettingsStore();
    return SettingsStore(options.settingsFile.value_or(kLiveSettings));
}

// The test mode's game: the same services as a headless run's, on the page's canvas.
struct TestGame {
    TestGame(const RunOptions& options, std::unique_ptr<Application> application, Size window)
        : app(std::move(application)),
          canvas(WebCanvas::create(window)),
          gl(canvas ? GlRenderer::create() : nullptr),
          settings(options.settingsFile.value_or(kTestSettings)),
          host(options.host),
          fps(options.fps) {
        session.emplace(PlatformServices{gl ? static_cast<Renderer*>(gl.get()) : &noDrawing, &audio,
                                         &settings, &host},
                        window, [](int status) {
                            std::cout.flush();
                            pageScriptFinished(status);
                        });
        // The test mode has no clock to stop: a script piece asked for while lost is refused.
        if (gl) canvas->keepContext(*gl, [](bool) {});
    }

    std::unique_ptr<Application> app;
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<GlRenderer> gl;
    NullRenderer noDrawing;
    RecordingAudio audio;
    SettingsStore settings;
    SimulatedHost host;
    int fps;
    std::optional<PlatformSession> session;  // after the services: it ends before them
};

// A test that asked for it keeps the game once its script has ended, to play more of it.
std::unique_ptr<TestGame> keptTestGame;

// clang-format off
EM_JS(int, pageKeepsTestGame, (), {
    return window.booboo && window.booboo.keepsTestGame ? 1 : 0;
});
// clang-format on

void runTestMode(const RunOptions& options, const ApplicationFactory& makeApp) {
    std::ifstream script(*options.script);
    if (!script) {
        std::cerr << kProgram << ": --script: cannot read '" << *options.script << "'" << std::endl;
        pageScriptFinished(2);
        return;
    }
    prepareRun(options, printLine);
    Size window{static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)};
    auto game = std::make_unique<TestGame>(options, makeApp(), window);
    int status = 1;
    if (game->session->launch(*game->app, kProgram)) {
        pageStarted();
        status = runScript(*game->app, game->gl.get(), options.fps, script, std::cout, std::cerr,
                           options.drawEveryFrame);
    }
    std::cout.flush();
    if (status == 0 && pageKeepsTestGame()) {
        // What the script left is on the canvas, as a window would show it.
        if (game->gl) engine().drawFrame();
        keptTestGame = std::move(game);
    }
    pageScriptFinished(status);
}

// The page's steady clock in seconds, for the frame pacer.
double seconds() {
    return emscripten_get_now() / 1000.0;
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
          settings_(liveSettings(options)),
          host_(options.host) {
        settings_.setSavedHandler([this] { storage_.persist(); });
        AudioEngine* audio = &audio_;
        if (options.record) {
            canvas_->keepPixels();
            recording_ =
                std::make_unique<WebRecording>(options, canvas_->pixels(), canvas_->layoutSize());
            liveRecording = recording_.get();
            audio = &recordedAudio_.emplace(audio_);
        }
        session_.emplace(PlatformServices{renderer_.get(), audio, &settings_, &host_},
                         canvas_->pixels(), [this](int status) {
                             if (recording_) recording_->gameEnded();
                             emscripten_cancel_main_loop();
                             std::cout.flush();
                             pageEnded(status);
                         });
        input_.emplace(*canvas_,
                       WebInputCallbacks{[this] { toBackground(); }, [this] { toForeground(); }});
        canvas_->keepContext(*renderer_, [this](bool lost) { contextChanged(lost); });
    }

    bool launch() { return session_->launch(*app_, kProgram); }

    // The first frame is drawn at once rather than on the page's next animation frame.
    void run() {
        pacer_.restart(seconds());
        frame();
        emscripten_set_main_loop_arg([](void* game) { static_cast<LiveGame*>(game)->frame(); },
                                     this, 0, false);
    }

  private:
    void frame() {
        if (recording_) return recordedFrames();
        const double now = seconds();
        if (shown_ && pacer_.tooEarly(now)) return;
        const double dt = pacer_.frameStarts(now);
        if (input_->inBackground() || canvas_->contextLost()) return;
        if (canvas_->followLayout()) resizeWindow(canvas_->pixels());
        runFrame(dt, true);
        if (!shown_) pageStarted();
        shown_ = true;
    }

    // While recording, each frame is 1/fps of the clock, as in the replay; the canvas keeps its
    // buffer, and its box is still read, so that touches land where the child sees them.
    void recordedFrames() {
        if (input_->inBackground()) return;
        canvas_->followLayout();
        for (int n = recording_->framesDue(seconds()); n > 0; --n) {
            runFrame(recording_->frameSeconds(), true);
            recording_->frameRan();
        }
        if (!shown_) pageStarted();
        shown_ = true;
    }

    void toBackground() {
        if (recording_) recording_->background();
        audio_.pauseAll();
        enterBackground(*app_);
    }

    void toForeground() {
        if (recording_) recording_->foreground();
        enterForeground(*app_);
        if (!canvas_->contextLost()) audio_.resumeAll();
        pacer_.restart(seconds());
    }

    // Without its context the game stands still, silent as a hidden page, and goes on where it
    // was once the context is back.
    void contextChanged(bool lost) {
        if (lost) {
            audio_.pauseAll();
        } else if (!input_->inBackground()) {
            audio_.resumeAll();
            pacer_.restart(seconds());
        }
    }

    std::unique_ptr<Application> app_;
    std::unique_ptr<WebCanvas> canvas_;
    std::unique_ptr<GlRenderer> renderer_;
    WebAudio audio_;
    WebStorage storage_;
    SettingsStore settings_;
    SimulatedHost host_;
    std::optional<RecordModeAudio> recordedAudio_;
    std::unique_ptr<WebRecording> recording_;
    std::optional<PlatformSession> session_;  // after the services: it ends before them
    std::optional<WebInput> input_;
    FramePacer pacer_{seconds()};
    bool shown_ = false;
};

void startLive(const RunOptions& options, const ApplicationFactory& makeApp) {
    // A recorded page prints every line its replay prints.
    prepareRun(options, options.record ? printLine : printLineButHost);
    std::unique_ptr<Application> app = makeApp();
    std::unique_ptr<WebCanvas> canvas = WebCanvas::create(std::nullopt);
    std::unique_ptr<GlRenderer> renderer = canvas ? GlRenderer::create() : nullptr;
    if (!renderer) {
        std::cerr << kProgram << ": no WebGL context" << std::endl;
        pageFailed("webgl");
        return;
    }
    static LiveGame* game = nullptr;
    game = new LiveGame(options, std::move(app), std::move(canvas), std::move(renderer));
    if (!game->launch()) {
        pageFailed("crash");
        return;
    }
    game->run();
}

}  // namespace

int runWeb(int argc, char** argv, const AppEntry& entry) {
    RunOptions options;
    // --script selects the test mode, which takes the headless runner's options; the live game
    // takes a window's (--record among them).
    bool testMode = std::any_of(argv + 1, argv + argc,
                                [](const char* a) { return std::string_view(a) == "--script"; });
    const RunMode mode = testMode ? RunMode::Headless : RunMode::Desktop;
    if (auto status = readCommandLine(argc, argv, mode, entry, kProgram, options, nullptr)) {
        if (*status != 0) pageFailed("crash");
        // A test waits for the end of its run, which here comes before any script.
        if (testMode) pageScriptFinished(*status);
        return *status;
    }
    if (options.script) {
        runTestMode(options, entry.makeApp);
    } else {
        startLive(options, entry.makeApp);
    }
    // Every status reaches the page as it comes (pageScriptFinished, pageEnded, pageFailed);
    // nobody reads the module's own exit status.
    return 0;
}

}  // namespace engine::web

// For the page's booboo.recording(): what its text of the session needs after it to replay to
// this frame, whose dump is printed at once; empty when the page does not record.
extern "C" EMSCRIPTEN_KEEPALIVE const char* booboo_web_recording_ending() {
    static std::string ending;
    auto* recording = engine::web::liveRecording;
    ending = recording ? recording->endingNow(std::cout) : std::string();
    return ending.c_str();
}

// Plays more of the kept test-mode game: script lines as --script takes them, then the frame
// drawn. 3, playing nothing, while the drawing context is lost; 2 without a kept game.
extern "C" EMSCRIPTEN_KEEPALIVE int booboo_web_more(const char* lines) {
    auto& game = engine::web::keptTestGame;
    if (!game) return 2;
    if (game->canvas && game->canvas->contextLost()) return 3;
    std::istringstream script(lines ? lines : "");
    int status =
        engine::runScript(*game->app, game->gl.get(), game->fps, script, std::cout, std::cerr);
    // runScript has put out its lines already: it flushes after every command.
    if (game->gl) engine::engine().drawFrame();
    return status;
}

// The game's clock in frames, for the page to tell whether it moves.
extern "C" EMSCRIPTEN_KEEPALIVE double booboo_web_frame() {
    return static_cast<double>(engine::engine().frame());
}
