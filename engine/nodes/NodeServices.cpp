#include "engine/nodes/NodeServices.h"

#include <vector>

#include "engine/base/Random.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {
namespace {

// Nodes with no engine under them: nothing is ever stepped, drawn or delivered. An action given
// to them is never run and never freed, as nothing here knows how to destroy one; it is kept, so
// it stays held rather than lost (only a build of the node layer alone ever gets here).
class IdleServices final : public NodeServices, NodeActions, NodeListeners {
  public:
    Scheduler& scheduler() override { return scheduler_; }
    NodeActions& actions() override { return *this; }
    NodeListeners& dispatcher() override { return *this; }
    uint64_t frame() const override { return 0; }
    double lastDt() const override { return 0; }
    void keepUntilEndOfStep(std::shared_ptr<Node>) override {}
    Size winSize() const override { return {}; }
    Renderer* renderer() const override { return nullptr; }
    Random& random() override { return random_; }

    Action* run(Node*, Action* action, uint64_t) override {
        kept_.push_back(action);
        return nullptr;
    }
    void removeAllFromTarget(const Node*) override {}
    int countForTarget(const Node*) const override { return 0; }
    void removeListenersForNode(const Node*) override {}

  private:
    Scheduler scheduler_;
    Random random_;
    std::vector<Action*> kept_;
};

NodeServicesSource g_source = nullptr;

}  // namespace

NodeServices& nodeServices() {
    if (g_source) return g_source();
    static IdleServices* idle = new IdleServices();
    return *idle;
}

void installNodeServices(NodeServicesSource source) {
    g_source = source;
}

}  // namespace engine
