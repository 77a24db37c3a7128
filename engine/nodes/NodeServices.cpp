#include "engine/nodes/NodeServices.h"

#include "engine/base/Random.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {
namespace {

// Nodes with no engine under them: nothing is ever stepped, drawn or delivered.
class IdleServices final : public NodeServices {
  public:
    Scheduler& scheduler() override { return scheduler_; }
    uint64_t frame() const override { return 0; }
    Action* runAction(Node*, std::unique_ptr<Action>&&) override { return nullptr; }
    void stopAllActions(const Node*) override {}
    void stopAction(Action*) override {}
    int actionCount(const Node*) const override { return 0; }
    void removeListeners(const Node*) override {}
    void keepUntilEndOfStep(std::shared_ptr<Node>) override {}
    Size winSize() const override { return {}; }
    Renderer* renderer() const override { return nullptr; }
    double frameDt() const override { return 0; }
    Random& random() override { return random_; }

  private:
    Scheduler scheduler_;
    Random random_;
};

NodeServices* g_services = nullptr;

}  // namespace

NodeServices& nodeServices() {
    if (g_services) return *g_services;
    static IdleServices* idle = new IdleServices();
    return *idle;
}

void installNodeServices(NodeServices* services) {
    g_services = services;
}

}  // namespace engine
