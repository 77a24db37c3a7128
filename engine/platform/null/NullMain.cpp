#include "engine/platform/null/NullMain.h"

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
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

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

int runWithOptions(const RunOptions& options, const AppEntry& entry, const MakeDrawing& makeDrawing,
                   const std::string& program) {
    // The script is read first: a bad one costs nothing. It is this backend's input (duty 3).
    ScriptSource script(options.script);
    if (!script.stream()) {
        std::cerr << program << ": --script: " << printable(script.problem()) << std::endl;
        return 2;
    }
    // Duty 2, before any service: event lines on the engine clock to standard output, the
    // asset folder, the seed.
    prepareRun(options, [](const std::string& line) { std::cout << line << '\n'; });
    std::unique_ptr<Application> app = entry.makeApp();
    // Duty 2, the services, made before the session and so ending after it: the renderer
    // (none here: nothing is drawn), the audio device (none either: RecordingAudio plays
    // nothing and writes what it was asked as event lines), the player's settings, and the host
    // (simulated: it answers the program's host methods from the options).
    ScriptedDrawing drawing = makeDrawing(options);
    RecordingAudio audio;
    SettingsStore settings = makeSettings(options);
    SimulatedHost host(options.host);
    // Duty 2 and duty 7: the services installed with the window's size for as long as the
    // session lives; the game ending the application leaves from inside a frame, so the exit
    // handler flushes the output first; the session's end releases the scenes.
    PlatformSession session(
        {drawing.renderer, &audio, &settings, &host},
        {static_cast<float>(options.windowWidth), static_cast<float>(options.windowHeight)},
        [](int) { std::cout.flush(); });
    // Duty 4, the launch at frame 0.
    if (!session.launch(*app, program)) return 1;
    // Duty 3, input: there is no device; the script's lines queue the touches and keys (a
    // device backend turns what it reports into queueTouch and queueKey, and a new window size
    // into resizeWindow: Platform.h).
    // Duty 5, the frames, and duty 6, the background and foreground: on the virtual clock
    // every frame is 1/fps (frame pacing is for real time: FramePacer.h), and the script's
    // background and foreground lines take the contract's steps (VirtualClockRun.h).
    int status = runScript(*app, drawing.gl, options.fps, *script.stream(), std::cout, std::cerr,
                           options.drawEveryFrame);
    std::cout.flush();
    return status;
}

// booboo-null has no window: its usage says how it does start.
std::string nullUsage(const std::string& program, HostMethods hostMethods) {
    return usageLine("usage: " + program + " --script FILE [options]",
                     "the game on a virtual clock, no window, no sound") +
           usageOptions(hostMethods);
}

}  // namespace

int runScripted(int argc, char** argv, const AppEntry& entry, const MakeDrawing& makeDrawing,
                UsageText usageText) {
    // Duty 1, the command line: the shared parser over this backend's defaults (RunOptions'
    // own), with the error line, status 2 and --help with this program's usage (PlatformRun.h).
    const std::string program = programName(argc > 0 ? argv[0] : nullptr);
    RunOptions options;
    if (auto status =
            readCommandLine(argc, argv, RunMode::Headless, entry, program, options, usageText)) {
        return *status;
    }
    return runWithOptions(options, entry, makeDrawing, program);
}

int runNull(int argc, char** argv, const AppEntry& entry) {
    NullRenderer nothingDrawn;
    auto drawNothing = [&](const RunOptions&) { return ScriptedDrawing{&nothingDrawn, nullptr}; };
    return runScripted(argc, argv, entry, drawNothing, nullUsage);
}

}  // namespace engine
