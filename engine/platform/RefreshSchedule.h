// The clock of a recorded session where frames come at the display's refreshes (the page's
// animation frames): every frame is 1/fps seconds, as the replay runs them, and at each refresh
// as many run as keep that clock with real time: one a refresh at the game's rate however the
// refreshes jitter, one every other refresh at twice the rate, two at half. Far behind (a stall,
// a machine too slow for the rate), it plays slower from then on rather than sprint to catch up.
// Depends on nothing but the platform's longest step.
#pragma once

#include <cstdint>

namespace engine {

class RefreshSchedule {
  public:
    explicit RefreshSchedule(int fps) : fps_(fps) {}

    double frameSeconds() const { return 1.0 / fps_; }
    // The frames to run at a refresh at `nowSeconds` (any steady clock); the first one at once.
    int framesDue(double nowSeconds);
    // Nothing ran for a while (in the background): the next refresh starts the schedule afresh.
    void restart() { started_ = false; }

  private:
    int fps_;
    bool started_ = false;
    double startSeconds_ = 0;
    int64_t framesRun_ = 0;
};

}  // namespace engine
