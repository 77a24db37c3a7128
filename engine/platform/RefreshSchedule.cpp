#include "engine/platform/RefreshSchedule.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Platform.h"

namespace engine {

int RefreshSchedule::framesDue(double nowSeconds) {
    if (!started_) {
        started_ = true;
        startSeconds_ = nowSeconds;
        framesRun_ = 0;
    }
    // Half a frame of slack: a refresh a little early or late still gets its one frame.
    const double elapsed = nowSeconds - startSeconds_;
    int64_t due = static_cast<int64_t>(std::floor(elapsed * fps_ + 0.5)) + 1 - framesRun_;
    // At most the platform's longest step of frames at once.
    const int64_t most =
        std::max<int64_t>(1, static_cast<int64_t>(std::floor(kMaxFrameSeconds * fps_ + 1e-9)));
    if (due > most) {
        startSeconds_ = nowSeconds;
        framesRun_ = 0;
        due = 1;
    }
    if (due <= 0) return 0;
    framesRun_ += due;
    return static_cast<int>(due);
}

}  // namespace engine
