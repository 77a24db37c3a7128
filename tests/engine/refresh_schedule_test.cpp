// The recorded session's clock at the display's refreshes: how many frames of 1/fps each
// refresh runs, so that the clock keeps with real time and never takes a longer step.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/platform/RefreshSchedule.h"

namespace engine {
namespace {

// The frames run at each of `count` refreshes `period` seconds apart, each off by the jitter
// pattern's next value.
std::vector<int> framesAt(RefreshSchedule& schedule, double start, double period, int count,
                          const std::vector<double>& jitter = {0.0}) {
    std::vector<int> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(schedule.framesDue(start + i * period + jitter[i % jitter.size()]));
    }
    return frames;
}

int total(const std::vector<int>& frames) {
    int sum = 0;
    for (int n : frames) sum += n;
    return sum;
}

TEST(RefreshScheduleTest, KeepsTheClockWithRealTimeAtAnyRefreshRate) {
    struct Case {
        const char* display;
        double hz;
        std::vector<double> jitter;
        std::set<int> eachRefresh;  // the frames any one refresh may run
    };
    const double ms = 0.001;
    const std::vector<Case> cases = {
        {"60 Hz, steady", 60, {0}, {1}},
        {"60 Hz, jittering by up to 7 ms", 60, {0, 7 * ms, -6 * ms, 3 * ms, -7 * ms}, {1}},
        {"120 Hz", 120, {0}, {0, 1}},
        {"144 Hz", 144, {0}, {0, 1}},
        {"50 Hz", 50, {0}, {1, 2}},
        {"30 Hz (a throttled page)", 30, {0}, {2}},
    };
    for (const Case& c : cases) {
        RefreshSchedule schedule(60);
        const int refreshes = static_cast<int>(c.hz * 10);  // ten seconds of them
        std::vector<int> frames = framesAt(schedule, 1234.5, 1.0 / c.hz, refreshes, c.jitter);
        EXPECT_EQ(frames[0], 1) << c.display << ": the first frame runs at once";
        std::set<int> seen(frames.begin() + 1, frames.end());
        EXPECT_EQ(seen, c.eachRefresh) << c.display;
        // Ten seconds are 600 frames, give or take the one in progress at the last refresh.
        EXPECT_NEAR(total(frames), 600, 2) << c.display;
    }
}

TEST(RefreshScheduleTest, FarBehindPlaysSlowerRatherThanSprinting) {
    RefreshSchedule schedule(60);
    EXPECT_EQ(framesAt(schedule, 0, 1.0 / 60, 60), std::vector<int>(60, 1));
    // A stall of a second: one frame, then the schedule goes on from there.
    EXPECT_EQ(schedule.framesDue(2.0), 1);
    EXPECT_EQ(schedule.framesDue(2.0 + 1.0 / 60), 1);
    // Four frames late is still one longest step; five is more and restarts.
    EXPECT_EQ(schedule.framesDue(2.0 + 5.0 / 60), 4);
    EXPECT_EQ(schedule.framesDue(2.0 + 10.0 / 60), 1);
    EXPECT_EQ(schedule.frameSeconds(), 1.0 / 60);
}

TEST(RefreshScheduleTest, ARestartBeginsAtTheNextRefresh) {
    RefreshSchedule schedule(30);
    EXPECT_EQ(schedule.framesDue(10.0), 1);
    EXPECT_EQ(schedule.framesDue(10.0 + 1.0 / 30), 1);
    schedule.restart();  // the background: its time does not count
    EXPECT_EQ(schedule.framesDue(50.0), 1);
    EXPECT_EQ(schedule.framesDue(50.0 + 1.0 / 60), 0);
    EXPECT_EQ(schedule.framesDue(50.0 + 2.0 / 60), 1);
}

}  // namespace
}  // namespace engine
