#include "engine/platform/headless/HeadlessMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/audio/RecordingAudio.h"
#include "engine/automation/CommandLine.h"
#include "engine/host/SimulatedHost.h"
#include "engine/platform/PlatformRun.h"
#include "engine/platform/VirtualClockRun.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A settings file in a fresh folder of its own, removed with the folder when the run ends.
class TemporarySettingsFolder {
  public:
    TemporarySettingsFolder() {
        std::string pattern = (fs::temp_directory_path() / "booboo-settings-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~TemporarySettingsFolder() { remove(); }
    TemporarySettingsFolder(const TemporarySettingsFolder&) = delete;
    TemporarySettingsFolder& operator=(const TemporarySettingsFolder&) = delete;

    bool ok() const { return !folder_.empty(); }
    fs::path file() const { return folder_ / "settings.txt"; }
    void remove() {
        std::error_code ec;
        if (!folder_.empty()) fs::remove_all(folder_, ec);
        folder_.clear();
    }

  private:
    fs::path folder_;
};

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
        } else if (file_.open(*script); file_) {
            stream_ = &file_;
        }
    }
    // Null when the file cannot be read.
    std::istream* stream() { return stream_; }

  private:
    std::ifstream file_;
    std::istringstream empty_;
    std::istream* stream_ = nullptr;
};

int runWithOptions(const RunOptions& options, const ApplicationFactory& makeApp,
                   const std::string& program) {
    ScriptSource script(options.script);
    if (!script.stream()) {
        std::cerr << program << ": --script: cannot read '" << *options.script << "'" << std::endl;
        return 2;
    }
    TemporarySettingsFolder temporary;
    if (!options.settingsFile && !temporary.ok()) {
        std::cerr << program << ": cannot make a temporary settings file" << std::endl;
        return 2;
    }
    prepareRun(options, [](const std::string& line) { std::cout << line << '\n'; });
    std::unique_ptr<Application> app = makeApp();
    HeadlessGraphics graphics(options.windowWidth, options.windowHeight);
    RecordingAudio audio;
    SettingsStore settings(options.settingsFile.value_or(temporary.file()));
    SimulatedHost host(options.host);
    // The game ending the application leaves from inside a frame: tidy up first.
    PlatformSession session(
        {graphics.renderer(), &audio, &settings, &host},
        {static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)},
        [&temporary](int) {
            std::cout.flush();
            temporary.remove();
        });
    if (!session.launch(*app, program)) return 1;
    int status = runScript(*app, graphics.glRenderer.get(), options.fps, *script.stream(),
                           std::cout, std::cerr);
    std::cout.flush();
    return status;
}

}  // namespace

int runHeadless(int argc, char** argv, ApplicationFactory makeApp) {
    std::string program = programName(argc > 0 ? argv[0] : nullptr);
    RunOptions options;
    std::string error;
    if (!parseRunOptions(argc, argv, RunMode::Headless, options, error)) {
        std::cerr << program << ": " << error << std::endl;
        return 2;
    }
    return runWithOptions(options, makeApp, program);
}

}  // namespace engine
