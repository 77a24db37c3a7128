#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/nodes/Node.h"

namespace engine {

std::shared_ptr<TouchListener> EventDispatcher::addTouchListener(TouchListener listener,
                                                                 Node* node) {
    auto shared = std::make_shared<TouchListener>(std::move(listener));
    touchListeners_.push_back({shared, node});
    return shared;
}

std::shared_ptr<KeyboardListener> EventDispatcher::addKeyboardListener(KeyboardListener listener,
                                                                       Node* node) {
    auto shared = std::make_shared<KeyboardListener>(std::move(listener));
    keyListeners_.push_back({shared, node});
    return shared;
}

// The listener objects stay alive while a callback of theirs runs (the callers hold copies),
// so removing them from inside a callback is safe.
void EventDispatcher::removeListenersForNode(const Node* node) {
    std::erase_if(touchListeners_, [node](const TouchBinding& b) { return b.node == node; });
    std::erase_if(keyListeners_, [node](const KeyBinding& b) { return b.node == node; });
}

void EventDispatcher::queueTouch(TouchPhase phase, int id, Vec2 viewPoint) {
    queue({false, phase, id, viewPoint, KeyCode::Unknown});
}

void EventDispatcher::queueKey(KeyCode key) {
    queue({true, TouchPhase::Began, 0, {}, key});
}

void EventDispatcher::queue(const QueuedEvent& event) {
    queue_.push_back(event);
    if (observer_) observer_(event);
}

bool EventDispatcher::isTouchDown(uint64_t serial) const {
    return std::any_of(active_.begin(), active_.end(),
                       [serial](const auto& kv) { return kv.second.touch->serial() == serial; });
}

void EventDispatcher::deliverQueued(Node* runningScene) {
    std::vector<QueuedEvent> events;
    events.swap(queue_);
    for (const auto& e : events) {
        if (e.isKey) {
            if (enabled_) deliverKey(e.key, runningScene);
        } else {
            deliverTouch(e, runningScene);
        }
    }
}

namespace {

// Draw order of every node in the tree: children with negative z, the node, the rest.
void numberInDrawOrder(Node* node, uint64_t& counter,
                       std::unordered_map<const Node*, uint64_t>& out) {
    const auto& kids = node->children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->localZOrder() < 0; ++i)
        numberInDrawOrder(kids[i].get(), counter, out);
    out[node] = counter++;
    for (; i < kids.size(); ++i) numberInDrawOrder(kids[i].get(), counter, out);
}

// The bindings whose nodes hang in the scene, top-most first; those of one node in the order
// they were added.
template <class Binding>
std::vector<Binding> topFirst(const std::vector<Binding>& bindings, Node* scene) {
    std::unordered_map<const Node*, uint64_t> drawIndex;
    uint64_t counter = 0;
    if (scene) numberInDrawOrder(scene, counter, drawIndex);
    std::vector<Binding> list;
    for (const auto& b : bindings) {
        if (drawIndex.count(b.node)) list.push_back(b);
    }
    std::stable_sort(list.begin(), list.end(), [&](const Binding& a, const Binding& b) {
        return drawIndex.at(a.node) > drawIndex.at(b.node);
    });
    return list;
}

}  // namespace

void EventDispatcher::deliverTouch(const QueuedEvent& e, Node* scene) {
    if (e.phase == TouchPhase::Began) {
        // A new down on a finger id still recorded as down replaces it (its up was lost).
        ActiveTouch& active = active_[e.id];
        active.touch = std::make_shared<Touch>(e.id, nextSerial_++, e.point);
        active.claimedBy.clear();
        if (enabled_) deliverBegan(active.touch, scene);
        return;
    }
    auto it = active_.find(e.id);
    if (it == active_.end()) return;
    // Copies: callbacks may start new touches or end this one.
    std::shared_ptr<Touch> touch = it->second.touch;
    auto claimed = it->second.claimedBy;
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) active_.erase(it);
    touch->setViewPoint(e.point);
    if (!enabled_) return;
    for (const auto& weak : claimed) {
        auto listener = weak.lock();
        if (!listener || !isRegistered(listener.get()) || !listener->enabled) continue;
        auto& handler = e.phase == TouchPhase::Moved   ? listener->onMoved
                        : e.phase == TouchPhase::Ended ? listener->onEnded
                                                       : listener->onCancelled;
        if (handler) handler(*touch);
    }
}

bool EventDispatcher::isRegistered(const TouchListener* listener) const {
    return std::any_of(touchListeners_.begin(), touchListeners_.end(),
                       [&](const TouchBinding& b) { return b.listener.get() == listener; });
}

// Whether delivery is on is decided once per event: a listener that switches input off
// while handling it does not hide it from the listeners after it.
void EventDispatcher::deliverBegan(const std::shared_ptr<Touch>& touch, Node* scene) {
    std::vector<std::weak_ptr<TouchListener>> claimed;
    for (const auto& b : topFirst(touchListeners_, scene)) {
        if (!b.listener->enabled || !b.listener->onBegan || !isRegistered(b.listener.get()))
            continue;
        if (!b.listener->onBegan(*touch)) continue;
        claimed.push_back(b.listener);
        if (b.listener->swallow) break;
    }
    // The callbacks may have replaced the record of this finger; only fill in our own.
    auto it = active_.find(touch->id());
    if (it != active_.end() && it->second.touch == touch) it->second.claimedBy = claimed;
}

void EventDispatcher::deliverKey(KeyCode key, Node* scene) {
    for (const auto& b : topFirst(keyListeners_, scene)) {
        bool stillRegistered =
            std::any_of(keyListeners_.begin(), keyListeners_.end(),
                        [&](const KeyBinding& k) { return k.listener == b.listener; });
        if (stillRegistered && b.listener->enabled && b.listener->onKeyReleased) {
            b.listener->onKeyReleased(key);
        }
    }
}

}  // namespace engine
