/*
 * Turns mouse and finger reports into touches queued on the engine's dispatcher. ids_ and
 * lastPoint_ change together, so the keys of lastPoint_ are also the finger ids in use. A repeated
 * down, or a move or end without a down, queues nothing.
 */
#include "engine/platform/TouchTracker.h"

#include "engine/core/Engine.h"

namespace engine {
namespace {

void queue(TouchPhase phase, int id, Vec2 point) {
    engine().dispatcher().queueTouch(phase, id, point);
}

}  // namespace

void TouchTracker::mouseDown(Vec2 point) {
    if (mouseDown_) return;
    mouseDown_ = true;
    lastMouse_ = point;
    queue(TouchPhase::Began, kMouseTouchId, point);
}

void TouchTracker::mouseMove(Vec2 point) {
    if (!mouseDown_) return;
    lastMouse_ = point;
    queue(TouchPhase::Moved, kMouseTouchId, point);
}

void TouchTracker::mouseUp(Vec2 point) {
    if (!mouseDown_) return;
    mouseDown_ = false;
    queue(TouchPhase::Ended, kMouseTouchId, point);
}

void TouchTracker::fingerDown(int64_t finger, Vec2 point) {
    if (idOf(finger) >= 0) return;
    // With ids 1, 2 and 3 down and 2 lifted, the next finger gets 2.
    int id = 1;
    while (lastPoint_.count(id)) ++id;
    ids_[finger] = id;
    lastPoint_[id] = point;
    queue(TouchPhase::Began, id, point);
}

void TouchTracker::fingerMove(int64_t finger, Vec2 point) {
    int id = idOf(finger);
    if (id < 0) return;
    lastPoint_[id] = point;
    queue(TouchPhase::Moved, id, point);
}

void TouchTracker::fingerUp(int64_t finger, Vec2 point) {
    fingerEnd(finger, point, false);
}

void TouchTracker::fingerCancel(int64_t finger, Vec2 point) {
    fingerEnd(finger, point, true);
}

// No new position comes with a cancel, so each touch ends at its last known point. A finger still
// on the glass afterwards is ignored until it goes down again.
void TouchTracker::cancelAll() {
    if (mouseDown_) queue(TouchPhase::Cancelled, kMouseTouchId, lastMouse_);
    mouseDown_ = false;
    for (const auto& [id, point] : lastPoint_) queue(TouchPhase::Cancelled, id, point);
    ids_.clear();
    lastPoint_.clear();
}

int TouchTracker::idOf(int64_t finger) const {
    auto found = ids_.find(finger);
    // -1 can stand for an unknown finger because finger ids start at 1.
    return found == ids_.end() ? -1 : found->second;
}

void TouchTracker::fingerEnd(int64_t finger, Vec2 point, bool cancelled) {
    int id = idOf(finger);
    if (id < 0) return;
    queue(cancelled ? TouchPhase::Cancelled : TouchPhase::Ended, id, point);
    ids_.erase(finger);
    lastPoint_.erase(id);
}

}  // namespace engine
