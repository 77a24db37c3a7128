#include "engine/core/Runtime.h"

#include <utility>

#include "engine/base/ProcessWide.h"
#include "engine/input/Touch.h"
#include "engine/nodes/NodeServices.h"

namespace engine {
namespace {

constinit ProcessWide<Engine> g_engine;
constinit ProcessWide<GlobalsProvider> g_globals;

Vec2 viewToDesign(Vec2 view) {
    return engine().director().convertToGL(view);
}

// The nodes' services are the engine running now, so a node destroyed with an old engine
// already reaches the new one. Installed before main, so that the first node touched reaches
// the engine (made then, as engine() makes it).
NodeServices& runningEngine() {
    return engine();
}

[[maybe_unused]] const bool g_installed = [] {
    installNodeServices(&runningEngine);
    installViewToDesign(&viewToDesign);
    return true;
}();

}  // namespace

Engine& engine() {
    return g_engine.get();
}

void installEngine(std::unique_ptr<Engine> e) {
    std::unique_ptr<Engine> old = g_engine.replace(std::move(e));
}

void setGlobalsProvider(GlobalsProvider provider) {
    g_globals.get() = std::move(provider);
}

MemberList automationGlobals() {
    const GlobalsProvider& provider = g_globals.get();
    return provider ? provider() : MemberList{};
}

void resetRuntime() {
    std::unique_ptr<EventLog> oldEvents = processEvents.replace(std::make_unique<EventLog>());
    std::unique_ptr<AssetLocator> oldAssets =
        processAssets.replace(std::make_unique<AssetLocator>());
    std::unique_ptr<TextureCache> oldTextures =
        processTextures.replace(std::make_unique<TextureCache>());
    std::unique_ptr<GlobalsProvider> oldGlobals =
        g_globals.replace(std::make_unique<GlobalsProvider>());
    // Last, so it goes first: its scenes hold pictures of the cache.
    std::unique_ptr<Engine> oldEngine = g_engine.replace(std::make_unique<Engine>());
}

}  // namespace engine
