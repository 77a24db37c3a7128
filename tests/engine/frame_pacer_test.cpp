// The real-time frame pacing every live backend shares: each frame's step on the clock and the
// wait after it, from the director's animation interval, on any steady clock.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Platform.h"
#include "tests/support/FreshRuntime.h"

namespace engine {
namespace {

class FramePacerTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override { engine().director().setAnimationInterval(1.0 / 30); }
};

TEST_F(FramePacerTest, MeasuredStepsAreClampedAndTheIntervalPacesTheLoop) {
    FramePacer pacer(100.0);
    EXPECT_NEAR(pacer.frameStarts(100.010), 0.010, 1e-9);
    // Without vsync the loop waits out the rest of the game's interval from the frame's start.
    EXPECT_NEAR(pacer.restAfterFrame(100.015, false), 1.0 / 30 - 0.005, 1e-9);
    EXPECT_EQ(pacer.restAfterFrame(100.015, true), 0.0);   // the swap waited already
    EXPECT_EQ(pacer.restAfterFrame(100.200, false), 0.0);  // a slow frame: no wait at all
    // A stall (a dragged window, a debugger) is one step of at most kMaxFrameSeconds.
    EXPECT_DOUBLE_EQ(pacer.frameStarts(103.0), kMaxFrameSeconds);
    // A clock that went back gives no negative step.
    EXPECT_EQ(pacer.frameStarts(102.0), 0.0);
}

TEST_F(FramePacerTest, RefreshesFasterThanTheIntervalAreSkipped) {
    FramePacer pacer(0.0);
    pacer.frameStarts(0.0);
    // At 1/30 s a 120 Hz display's refreshes come every 8.3 ms: 0.6 of the interval is 20 ms.
    EXPECT_TRUE(pacer.tooEarly(1.0 / 120));
    EXPECT_TRUE(pacer.tooEarly(0.0199));
    EXPECT_FALSE(pacer.tooEarly(0.0201));
    engine().director().setAnimationInterval(1.0 / 60);
    EXPECT_FALSE(pacer.tooEarly(1.0 / 90));  // a 90 Hz display keeps its own rate at 60 fps
}

TEST_F(FramePacerTest, AFixedScheduleKeepsToRealTimeAndPlaysSlowerWhenFarBehind) {
    FramePacer pacer(10.0, 50);
    EXPECT_DOUBLE_EQ(pacer.frameStarts(10.0), 0.02);
    // The first frame is due to end 20 ms after the schedule started; 5 ms have gone.
    EXPECT_NEAR(pacer.restAfterFrame(10.005, false), 0.015, 1e-9);
    EXPECT_DOUBLE_EQ(pacer.frameStarts(10.02), 0.02);
    // Vsync changes nothing: the schedule, not the display, sets the rate.
    EXPECT_NEAR(pacer.restAfterFrame(10.021, true), 0.019, 1e-9);
    // Far behind (more than the longest step), it starts afresh rather than sprint.
    pacer.frameStarts(10.5);
    EXPECT_EQ(pacer.restAfterFrame(10.5, false), 0.0);
    EXPECT_DOUBLE_EQ(pacer.frameStarts(10.5), 0.02);
    EXPECT_NEAR(pacer.restAfterFrame(10.5, false), 0.02, 1e-9);
    // So does a trip to the background.
    pacer.restart(20.0);
    pacer.frameStarts(20.0);
    EXPECT_NEAR(pacer.restAfterFrame(20.0, false), 0.02, 1e-9);
}

}  // namespace
}  // namespace engine
