#include "engine/platform/headless/HeadlessMain.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/audio/RecordingAudio.h"
#include "engine/automation/CommandLine.h"
#include "engine/base/SafeFile.h"
#include "engine/base/Utf8.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/VirtualClockRun.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The GL side: an offscreen context and its renderer, or a NullRenderer without one.
struct HeadlessGraphics {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlRenderer> glRenderer;
    NullRenderer nullRenderer;

    HeadlessGraphics(int width, int height) {
        context = EglContext::create(width, height);
        if (context) glRenderer = GlRenderer::create();
        if (glRenderer) glRenderer->setDefaultFramebuffer(context->framebuffer());
    }
    Renderer* renderer() {
        return glRenderer ? static_cast<Renderer*>(glRenderer.get()) : &nullRenderer;
    }
};

std::string programName(char* argv0) {
    return argv0 ? fs::path(argv0).filename().string() : std::string("booboo");
}

// The script's lines: a file, standard input, or none at all.
class ScriptSource {
  public:
    explicit ScriptSource(const std::optional<std::string>& script) {
        if (!script) {
            stream_ = &empty_;
        } else if (*script == "-") {
            stream_ = &std::cin;
        } else if (SafeRead file = readFileSafely(*script, kMaxScriptBytes); file.ok()) {
            file_.str(std::string(file.bytes.begin(), file.bytes.end()));
            stream_ = &file_;
        } else if (file.status == SafeRead::Status::NotAFile) {
            // A folder opens like a file on Linux and then reads as empty: a silent success; a
            // pipe or a device would block or never end ("-" is the way to stream commands).
            problem_ = "'" + *script + "' " + file.why + ", not a script file";
        } else if (file.status == SafeRead::Status::TooLarge) {
            problem_ = "'" + *script + "' " + file.why + ", too large for a script";
        } else {
            problem_ = "cannot read '" + *script + "'";
        }
    }
    // Null when there is no script to read, and problem() says why.
    std::istream* stream() { return stream_; }
    const std::string& problem() const { return problem_; }

  private:
    // Hours of recorded play stay far below this.
    static constexpr size_t kMaxScriptBytes = 256u * 1024 * 1024;
    std::istringstream file_;
    std::istringstream empty_;
    std::istream* stream_ = nullptr;
    std::string problem_;
};

// Without --settings they live in memory: a run killed at any moment leaves nothing behind.
SettingsStore makeSettings(const RunOptions& options) {
    return options.settingsFile ? SettingsStore(*options.settingsFile) : SettingsStore();
}

int runWithOptions(const RunOptions& options, const ApplicationFactory& makeApp,
                   const std::string& program) {
    ScriptSource script(options.script);
    if (!script.stream()) {
        std::cerr << program << ": --script: " << printable(script.problem()) << std::endl;
        return 2;
    }
    prepareRun(options, [](const std::string& line) { std::cout << line << '\n'; });
    std::unique_ptr<Application> app = makeApp();
    HeadlessGraphics graphics(options.windowWidth, options.windowHeight);
    RecordingAudio audio;
    SettingsStore settings = makeSettings(options);
    SimulatedHost host(options.host);
    // The game ending the application leaves from inside a frame: flush first.
    PlatformSession session(
        {graphics.renderer(), &audio, &settings, &host},
        {static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)},
        [](int) { std::cout.flush(); });
    if (!session.launch(*app, program)) return 1;
    int status = runScript(*app, graphics.glRenderer.get(), options.fps, *script.stream(),
                           std::cout, std::cerr, options.drawEveryFrame);
    std::cout.flush();
    return status;
}

}  // namespace

int runHeadless(int argc, char** argv, ApplicationFactory makeApp) {
    std::string program = programName(argc > 0 ? argv[0] : nullptr);
    RunOptions options;
    std::string error;
    if (!parseRunOptions(argc, argv, RunMode::Headless, options, error)) {
        std::cerr << program << ": " << printable(error) << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << usage(program);
        return 0;
    }
    return runWithOptions(options, makeApp, program);
}

}  // namespace engine
