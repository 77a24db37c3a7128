/*
 * Keeps timers in one vector in scheduling order. Cancelling only marks a timer dead; update skips
 * dead timers and erases them after its loop, so indices stay valid while callbacks schedule or
 * cancel.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

namespace engine {

namespace {
constexpr double kTolerance = 1e-6;
}

void Scheduler::schedule(Node* owner, std::function<void()> callback, float interval, bool repeat,
                         const std::string& key, uint64_t frame) {
    // An owner and key name one live timer: scheduling again replaces it, and the new one goes to
    // the back of the firing order.
    unschedule(owner, key);
    timers_.push_back({owner, std::move(callback), interval, repeat, key, frame, 0.0, true});
}

void Scheduler::unschedule(const Node* owner, const std::string& key) {
    for (auto& t : timers_) {
        if (t.owner == owner && t.key == key) t.alive = false;
    }
}

void Scheduler::unscheduleAll(const Node* owner) {
    for (auto& t : timers_) {
        if (t.owner == owner) t.alive = false;
    }
}

void Scheduler::update(float dt, uint64_t frame) {
    // Index loop: callbacks may schedule new timers, which wait for the next frame.
    size_t count = timers_.size();
    for (size_t i = 0; i < count && i < timers_.size(); ++i) {
        if (!timers_[i].alive || timers_[i].addedFrame >= frame) continue;
        timers_[i].elapsed += dt;
        if (timers_[i].elapsed + kTolerance < timers_[i].interval) continue;
        if (timers_[i].repeat) {
            // Carries the overshoot over: interval 0.5 reached at 0.6 leaves 0.1. The clamp covers
            // firing slightly early within the tolerance.
            timers_[i].elapsed = std::max(0.0, timers_[i].elapsed - timers_[i].interval);
        } else {
            timers_[i].alive = false;
        }
        // Copy: the callback may unschedule or replace this very timer.
        auto callback = timers_[i].callback;
        callback();
    }
    std::erase_if(timers_, [](const Timer& t) { return !t.alive; });
}

}  // namespace engine
