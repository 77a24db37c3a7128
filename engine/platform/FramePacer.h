// Frame pacing for a backend that runs in real time, written once: how long each frame is on
// the engine's clock and when the next one is due, from the director's animation interval. The
// backend reads its own steady clock (in seconds) and waits in its own way; the pacer only
// counts. Scripted runs need none: every frame is 1/fps there (VirtualClockRun.h).
// Depends on the director and the platform's longest step.
#pragma once

#include <optional>

namespace engine {

class FramePacer {
  public:
    // fixedFps: every frame is 1/fps of the clock and the loop keeps that schedule with real
    // time (a recorded window, whose replay runs that clock); else measured frame times.
    explicit FramePacer(double now, std::optional<int> fixedFps = std::nullopt)
        : fixedFps_(fixedFps) {
        restart(now);
    }

    // A display faster than the game's animation interval (a 120 Hz tablet) calls back more
    // often than the game draws: true for a refresh that comes too early. 0.6 of the interval
    // leaves room for the callback's jitter and keeps a 90 Hz display at its own rate.
    bool tooEarly(double now) const;

    // A frame starts now: its step for runFrame, the measured time clamped to kMaxFrameSeconds
    // (a stall must not become one giant step) or 1/fps on a fixed schedule.
    double frameStarts(double now);

    // The frame is done: how long to wait before the next one. With vsync the swap has waited
    // already; without it the animation interval paces the loop. A fixed schedule far behind
    // (a machine too slow for the rate) plays slower from now on rather than sprint to catch up.
    double restAfterFrame(double now, bool vsync);

    // Nothing ran for a while (in the background): the schedule starts again from now.
    void restart(double now);

  private:
    std::optional<int> fixedFps_;
    double previous_ = 0, frameStart_ = 0, scheduleStart_ = 0;
    long long framesOnSchedule_ = 0;
};

}  // namespace engine
