// Delivers queued touches and keys to listeners bound to nodes, top-most node first.
// While delivery is off (as a whole or for one listener) events are dropped, never delivered
// later. A touch whose began was not claimed yields no further events; a claimed touch loses
// only the events that fall while delivery is off. The device state of every touch is tracked
// whether or not delivery is on, so a listener can ask whether a touch it claimed is still down.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/nodes/NodeServices.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher final : public NodeListeners {
  public:
    struct QueuedEvent {
        bool isKey;
        TouchPhase phase;
        int id;
        Vec2 point;
        KeyCode key;
    };
    // Sees every event as it is queued, in order (a session recorder); empty for none.
    using QueueObserver = std::function<void(const QueuedEvent&)>;

    // Registration returns the listener so its flags can be switched later.
    std::shared_ptr<TouchListener> addTouchListener(TouchListener listener, Node* node);
    std::shared_ptr<KeyboardListener> addKeyboardListener(KeyboardListener listener, Node* node);
    void removeListenersForNode(const Node* node) override;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Platform side: events are queued and delivered at the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 viewPoint);
    void queueKey(KeyCode key);
    void deliverQueued(Node* runningScene);
    void setQueueObserver(QueueObserver observer) { observer_ = std::move(observer); }

    bool isTouchDown(uint64_t serial) const;
    size_t touchListenerCount() const { return touchListeners_.size(); }

  private:
    struct TouchBinding {
        std::shared_ptr<TouchListener> listener;
        Node* node;
    };
    struct KeyBinding {
        std::shared_ptr<KeyboardListener> listener;
        Node* node;
    };
    struct ActiveTouch {
        std::shared_ptr<Touch> touch;
        std::vector<std::weak_ptr<TouchListener>> claimedBy;
    };

    void queue(const QueuedEvent& event);
    void deliverTouch(const QueuedEvent& e, Node* scene);
    void deliverBegan(const std::shared_ptr<Touch>& touch, Node* scene);
    bool isRegistered(const TouchListener* listener) const;
    void deliverKey(KeyCode key, Node* scene);

    std::vector<TouchBinding> touchListeners_;
    std::vector<KeyBinding> keyListeners_;
    std::vector<QueuedEvent> queue_;
    std::map<int, ActiveTouch> active_;
    uint64_t nextSerial_ = 1;
    bool enabled_ = true;
    QueueObserver observer_;
};

}  // namespace engine
