// Pointers of a device as engine touches, for backends: the mouse is touch 0 (only while its
// button is down), each finger gets the smallest free id from 1 for as long as it is down, so
// ids stay small and stable. Points are window pixels, origin top left; everything is queued on
// engine().dispatcher() for the next frame. Fingers the device numbers itself are keyed by the
// device's own number.
#pragma once

#include <cstdint>
#include <map>

#include "engine/math/Geometry.h"

namespace engine {

class TouchTracker {
  public:
    static constexpr int kMouseTouchId = 0;

    void mouseDown(Vec2 point);
    // Ignored unless the button is down.
    void mouseMove(Vec2 point);
    void mouseUp(Vec2 point);
    bool isMouseDown() const { return mouseDown_; }

    void fingerDown(int64_t finger, Vec2 point);
    // A finger never seen going down is ignored.
    void fingerMove(int64_t finger, Vec2 point);
    void fingerUp(int64_t finger, Vec2 point);
    void fingerCancel(int64_t finger, Vec2 point);

    // Everything still down is cancelled (the app leaves, the page is hidden): those touches
    // would never see their end otherwise.
    void cancelAll();

  private:
    int idOf(int64_t finger) const;
    void fingerEnd(int64_t finger, Vec2 point, bool cancelled);

    bool mouseDown_ = false;
    Vec2 lastMouse_;
    std::map<int64_t, int> ids_;     // device finger to touch id
    std::map<int, Vec2> lastPoint_;  // touch id to its last point
};

}  // namespace engine
