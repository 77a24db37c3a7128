// Touches and keys as the platform reports them, and the listeners that receive them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/Geometry.h"

namespace engine {

class Touch {
  public:
    Touch(int id, uint64_t serial, Vec2 viewPoint) : id_(id), serial_(serial), view_(viewPoint) {}
    // The device's finger id; reused after the finger lifts.
    int id() const { return id_; }
    // Unique for each touch from down to up.
    uint64_t serial() const { return serial_; }
    // Window pixels, origin at the top left.
    Vec2 locationInView() const { return view_; }
    // Design units, origin at the bottom left.
    Vec2 location() const;
    void setViewPoint(Vec2 p) { view_ = p; }

  private:
    int id_;
    uint64_t serial_;
    Vec2 view_;
};

// How window pixels become design units: the director's conversion, which the engine above
// installs (engine/core); with none installed, a point stays as it is.
using ViewToDesign = Vec2 (*)(Vec2 view);
void installViewToDesign(ViewToDesign convert);

enum class KeyCode { Unknown, Back, Menu, Space, Enter };

class Node;

struct TouchListener {
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    bool swallow = false;
    bool enabled = true;
};

struct KeyboardListener {
    std::function<void(KeyCode)> onKeyReleased;
    bool enabled = true;
};

}  // namespace engine
