// Steps every running action once per frame, in the order the actions were run.
// Actions run during frame N wait for frame N+1. A node's actions end when it is removed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/nodes/NodeServices.h"

namespace engine {

class ActionManager final : public NodeActions {
  public:
    Action* add(Node* target, ActionPtr action, uint64_t frame);
    // What a node asks (nodes/NodeServices.h).
    Action* run(Node* target, Action* action, uint64_t frame) override;
    void removeAllFromTarget(const Node* target) override;
    int countForTarget(const Node* target) const override;
    void update(float dt, uint64_t frame);
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Node* target;
        ActionPtr action;
        uint64_t addedFrame;
        bool alive;
    };
    std::vector<Entry> entries_;
    bool updating_ = false;
};

}  // namespace engine
