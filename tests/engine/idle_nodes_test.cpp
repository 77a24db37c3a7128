// Nodes with no engine under them (the node layer built without one): an action or a timer
// given to them is taken and never run, they count no running action, and they can be built
// into a tree and taken apart again without anything to step or deliver to.
#include <gtest/gtest.h>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/NodeServices.h"
#include "tests/support/FreshRuntime.h"

using namespace engine;

namespace {

class IdleNodes : public testsupport::FreshRuntime {
  protected:
    void SetUp() override { installNodeServices(nullptr); }
    void TearDown() override {
        // Back to the running engine, as the runtime installs it before main.
        installNodeServices([]() -> NodeServices& { return engine::engine(); });
        FreshRuntime::TearDown();
    }
};

TEST_F(IdleNodes, TakeActionsAndTimersAndRunNone) {
    bool ran = false;
    {
        auto parent = Node::create();
        auto child = Node::create();
        parent->addChild(child);
        child->runAction(
            Sequence::create(DelayTime::create(0), CallFunc::create([&] { ran = true; })));
        child->scheduleOnce([&] { ran = true; }, 0, "soon");
        EXPECT_EQ(child->numberOfRunningActions(), 0);
        EXPECT_EQ(nodeServices().frame(), 0u);
        child->removeFromParent();
        EXPECT_EQ(parent->children().size(), 0u);
    }
    EXPECT_FALSE(ran);
}

}  // namespace
