/*
 * Keeps the running actions in one list and steps them in the order they were added. Finished and
 * removed entries are only marked during update() and erased after its loop, so callbacks may add
 * or remove actions meanwhile.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/nodes/Node.h"

namespace engine {

Action* ActionManager::add(Node* target, ActionPtr action, uint64_t frame) {
    Action* raw = action.get();
    action->start(target);
    entries_.push_back({target, std::move(action), frame, true});
    return raw;
}

Action* ActionManager::run(Node* target, Action* action, uint64_t frame) {
    // Takes ownership first, so the action is freed when the target is already removed.
    ActionPtr owned(action);
    if (target->isRemoved()) return nullptr;
    return add(target, std::move(owned), frame);
}

void ActionManager::removeAllFromTarget(const Node* target) {
    for (auto& e : entries_) {
        if (e.target == target) e.alive = false;
    }
    // Erasing during update() would shift its index and could destroy the action whose step() is
    // still running.
    if (!updating_) std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
}

int ActionManager::countForTarget(const Node* target) const {
    int n = 0;
    for (const auto& e : entries_) {
        if (e.alive && e.target == target && !e.action->isDone()) ++n;
    }
    return n;
}

void ActionManager::update(float dt, uint64_t frame) {
    updating_ = true;
    // Index loop: callbacks may append actions while we step.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].alive || entries_[i].addedFrame >= frame) continue;
        // A callback's push_back may move the entries but not the action itself, so this pointer
        // outlasts the step while the entry is looked up again by index.
        Action* action = entries_[i].action.get();
        action->step(dt);
        if (action->isDone()) entries_[i].alive = false;
    }
    updating_ = false;
    std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
}

}  // namespace engine
