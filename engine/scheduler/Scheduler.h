// Timers owned by nodes: once after a delay, or repeatedly at an interval.
// Due timers fire in the order they were scheduled; a timer is due when its elapsed time
// reaches its interval, within 1e-6 s, so a 2.0 s timer set at frame 0 fires at frame 120
// at 60 fps. Timers scheduled during frame N count time from frame N+1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Node;

class Scheduler {
  public:
    void schedule(Node* owner, std::function<void()> callback, float interval, bool repeat,
                  const std::string& key, uint64_t frame);
    void unschedule(const Node* owner, const std::string& key);
    void unscheduleAll(const Node* owner);
    void update(float dt, uint64_t frame);
    size_t size() const { return timers_.size(); }

  private:
    struct Timer {
        Node* owner;
        std::function<void()> callback;
        float interval;
        bool repeat;
        std::string key;
        uint64_t addedFrame;
        double elapsed;
        bool alive;
    };
    std::vector<Timer> timers_;
};

}  // namespace engine
