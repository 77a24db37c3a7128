/*
 * Turns clock readings passed in by the caller into frame steps and waiting times. frameStarts()
 * opens a frame and restAfterFrame() closes it, both working from times that restart() resets.
 */
#include "engine/platform/FramePacer.h"

#include <algorithm>

#include "engine/platform/Platform.h"

namespace engine {
namespace {

double gameInterval() {
    return engine().director().animationInterval();
}

}  // namespace

bool FramePacer::tooEarly(double now) const {
    return now - previous_ < 0.6 * gameInterval();
}

double FramePacer::frameStarts(double now) {
    const double measured = now - previous_;
    previous_ = frameStart_ = now;
    if (!fixedFps_) return std::clamp(measured, 0.0, kMaxFrameSeconds);
    ++framesOnSchedule_;
    return 1.0 / *fixedFps_;
}

double FramePacer::restAfterFrame(double now, bool vsync) {
    // On a fixed 60 fps schedule, 3 frames counted and 0.04 s gone give 0.05 - 0.04 = 0.01 s to
    // wait.
    double rest = fixedFps_
                      ? framesOnSchedule_ / static_cast<double>(*fixedFps_) - (now - scheduleStart_)
                      : (vsync ? 0 : gameInterval() - (now - frameStart_));
    if (fixedFps_ && rest < -kMaxFrameSeconds) restart(now);
    return std::max(rest, 0.0);
}

void FramePacer::restart(double now) {
    previous_ = scheduleStart_ = now;
    framesOnSchedule_ = 0;
}

}  // namespace engine
