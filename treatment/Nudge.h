// The gentle nudge: when a child has made no progress for a while in a phase whose next action
// is a drag, a translucent ghost hand glides once from the thing to press to the place to bring
// it, and again at the same interval until the rules move on. It goes the moment the screen is
// touched. It only watches: it reads what the treatment shows it every frame and changes no
// rule, timing, hold-off or other node; its one node is `nudge` on the treatment layer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/input/Touch.h"
#include "engine/math/Geometry.h"
#include "engine/nodes/Sprite.h"

// One drag, in the treatment layer's space: press at `from`, bring it to `to`.
struct NudgePath {
    engine::Vec2 from, to;
};

// What the treatment shows the nudge in one frame.
struct NudgeSight {
    // Input held off or an overlay open: the hand may not show, and the quiet time starts again.
    bool blocked = false;
    // The drag that moves the rules on now; none while the next action is not a drag.
    std::optional<NudgePath> path;
    // Everything whose change is progress (stage, phase, washed and wiped drops, deliveries).
    std::array<int, 7> progress{};
};

class Nudge {
  public:
    // Seconds without progress before the hand shows, and between its glides.
    static constexpr double kQuietSeconds = 6;
    // The glide, in seconds: fade in, press, glide, rest, release, fade out.
    static constexpr float kFadeIn = 0.25f, kPress = 0.15f, kGlide = 1.2f, kRest = 0.25f,
                           kRelease = 0.15f, kFadeOut = 0.3f;
    // How clearly the ghost shows at its most (of 255).
    static constexpr uint8_t kOpacity = 170;

    // Puts the hidden hand on `layer` at `zOrder` and starts watching what `look` shows, every
    // frame, on the engine's clock.
    void start(engine::Node& layer, int zOrder, std::function<NudgeSight()> look);
    // The hooks of the treatment's touch handlers: a touch sends the hand away at once, and the
    // quiet time starts again when it ends.
    void touchBegan(const engine::Touch& touch);
    void touchEnded();

  private:
    void watch();
    void restart(double now);
    void hide();
    void glide(const NudgePath& path);

    engine::Handle<engine::Sprite> hand_;
    std::function<NudgeSight()> look_;
    double quietSince_ = 0;
    // The touch last seen beginning, 0 for none: a touch the layer did not claim never ends
    // here, so the device is asked whether it is still down.
    uint64_t touchSerial_ = 0;
    std::array<int, 7> progress_{};
    double lastWatch_ = 0;  // the time of the frame watched before
};
