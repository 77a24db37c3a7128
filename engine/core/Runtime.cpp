#include "engine/core/Runtime.h"

#include <utility>

#include "engine/base/ProcessWide.h"
#include "engine/input/Touch.h"
#include "engine/nodes/NodeServices.h"

namespace engine {
namespace {

constinit ProcessWide<Engine> g_engine;
constinit ProcessWide<GlobalsProvider> g_globals;

// The nodes' services are always those of the engine running now, so a node destroyed with an
// old engine already reaches the new one.
class RunningEngineServices final : public NodeServices {
  public:
    Scheduler& scheduler() override { return engine().scheduler(); }
    uint64_t frame() const override { return engine().frame(); }
    Action* runAction(Node* target, std::unique_ptr<Action>&& action) override {
        Engine& e = engine();
        return e.actions().add(target, std::move(action), e.frame());
    }
    void stopAllActions(const Node* target) override {
        engine().actions().removeAllFromTarget(target);
    }
    void stopAction(Action* action) override { engine().actions().remove(action); }
    int actionCount(const Node* target) const override {
        return engine().actions().countForTarget(target);
    }
    void removeListeners(const Node* node) override {
        engine().dispatcher().removeListenersForNode(node);
    }
    void keepUntilEndOfStep(std::shared_ptr<Node> node) override {
        engine().keepUntilEndOfStep(std::move(node));
    }
    Size winSize() const override { return engine().director().winSize(); }
    Renderer* renderer() const override { return engine().renderer(); }
    double frameDt() const override { return engine().lastDt(); }
    Random& random() override { return engine().random(); }
};

Vec2 viewToDesign(Vec2 view) {
    return engine().director().convertToGL(view);
}

// Installed before main, so that the first node touched already reaches the engine (made then,
// as engine() makes it).
[[maybe_unused]] const bool g_installed = [] {
    static RunningEngineServices services;
    installNodeServices(&services);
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
