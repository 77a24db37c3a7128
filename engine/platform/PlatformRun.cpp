/*
 * Carries a backend from its command line to a running application and back down.
 * readCommandLine() comes first and may end the run; prepareRun() then uses the options it filled,
 * and a PlatformSession holds the services installed until it is destroyed.
 */
#include "engine/platform/PlatformRun.h"

#include <filesystem>
#include <iostream>

#include "engine/assets/AssetLocator.h"
#include "engine/base/Utf8.h"
#include "engine/platform/HeapTuning.h"

namespace engine {

std::string programName(const char* argv0) {
    if (!argv0 || !*argv0) return "booboo";
    return std::filesystem::path(argv0).filename().string();
}

std::optional<int> readCommandLine(int argc, char** argv, RunMode mode, const AppEntry& entry,
                                   const std::string& program, RunOptions& options,
                                   UsageText usageText) {
    // Set before parsing, so the parser already finds the program's host methods in the options.
    options.host.methods = entry.hostMethods;
    std::string error;
    if (!parseRunOptions(argc, argv, mode, options, error)) {
        std::cerr << program << ": " << printable(error) << std::endl;
        return 2;
    }
    if (!options.help) return std::nullopt;
    if (usageText) std::cout << usageText(program, entry.hostMethods);
    return 0;
}

void prepareRun(const RunOptions& options, EventLog::Sink sink) {
    returnLargeBlocksToSystem();
    // The clock is a function, so each reading gives the engine's time at that moment.
    events().setClock([] { return engine().time(); });
    events().setSink(std::move(sink));
    assets().setRoot(options.assets);
    engine().random().reseed(options.seed);
}

PlatformSession::PlatformSession(const PlatformServices& services, Size windowPixels,
                                 std::function<void(int status)> onExit) {
    installPlatform(services, windowPixels);
    engine().setExitHandler(std::move(onExit));
}

PlatformSession::~PlatformSession() {
    // Cleared before the scenes go, so the engine no longer holds the backend's callback while
    // shutDownPlatform() runs.
    engine().setExitHandler({});
    shutDownPlatform();
}

bool PlatformSession::launch(Application& app, const std::string& program) {
    if (launchApplication(app)) return true;
    std::cerr << program << ": the application did not start" << std::endl;
    return false;
}

}  // namespace engine
