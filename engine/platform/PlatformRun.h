// The start-up and shutdown that every backend takes in the same order (Platform.h's steps),
// written once: the command line read, with its error line, exit status and usage; event lines
// on the engine clock into the backend's sink, the asset folder and the seed from the options;
// then the services and the window size, the exit handler and the launch; at the end the scenes
// released while the services still exist.
// Depends on the engine and the platform contract.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/automation/CommandLine.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

namespace engine {

// The program's name in its messages and usage: argv[0]'s file name, or "booboo" when the
// backend has no meaningful argv[0] (the page's is a placeholder) and passes null.
std::string programName(const char* argv0);

// Step 0, the command line, read alike by every backend: the options over the backend's defaults
// (set in `options` before), the host options from the program's host methods. Returns the exit
// status when the run ends here: 2 after "PROGRAM: what is wrong" on standard error, 0 after
// --help's usage on standard output; nothing when the backend is to run. A backend with nobody
// to read the usage (the page) passes no usageText, and the module carries none.
using UsageText = std::string (*)(const std::string& program, HostMethods hostMethods);
std::optional<int> readCommandLine(int argc, char** argv, RunMode mode, const AppEntry& entry,
                                   const std::string& program, RunOptions& options,
                                   UsageText usageText = usage);

// Before the backend makes its services (they may already warn): event lines, assets, seed.
void prepareRun(const RunOptions& options, EventLog::Sink sink);

// The services plugged in for as long as it lives. Make it after the services, so that it goes
// first: its end releases the scenes, which hold the renderer's textures.
class PlatformSession {
  public:
    // onExit runs when the game ends the application from inside a frame, just before the
    // process (or the page's runtime) stops.
    PlatformSession(const PlatformServices& services, Size windowPixels,
                    std::function<void(int status)> onExit);
    ~PlatformSession();
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;

    // Launches the application; false, with "PROGRAM: the application did not start" on
    // standard error, when it could not start.
    bool launch(Application& app, const std::string& program);
};

}  // namespace engine
