/*
 * Sets up and takes down a run around the engine's shared objects: prepareRun readies heap, log,
 * assets and random numbers, then a session plugs the services in and its destructor unplugs them.
 */
#include "engine/platform/PlatformRun.h"

#include <iostream>

#include "engine/assets/AssetLocator.h"
#include "engine/platform/HeapTuning.h"

namespace engine {

void prepareRun(const RunOptions& options, EventLog::Sink sink) {
    returnLargeBlocksToSystem();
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
    // Cleared first, so that nothing during the release of the scenes can call back into the
    // backend.
    engine().setExitHandler({});
    shutDownPlatform();
}

bool PlatformSession::launch(Application& app, const std::string& program) {
    if (launchApplication(app)) return true;
    std::cerr << program << ": the application did not start" << std::endl;
    return false;
}

}  // namespace engine
