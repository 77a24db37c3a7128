// The run the host's frame callback drives: the contract's steps taken from the callbacks of an
// activity (its clock, its refreshes, its pause and resume), without a JVM.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/RecordingAudio.h"
#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "engine/platform/jni/HostDrivenRun.h"
#include "engine/render/Renderer.h"
#include "engine/settings/SettingsStore.h"
#include "tests/support/FreshRuntime.h"

namespace {

// What the application heard, in order.
class HeardApp : public engine::Application {
  public:
    HeardApp(bool starts, std::vector<std::string>& heard) : starts_(starts), heard_(heard) {}
    bool applicationDidFinishLaunching() override {
        heard_.push_back("launch");
        return starts_;
    }
    void applicationDidEnterBackground() override { heard_.push_back("background"); }
    void applicationWillEnterForeground() override { heard_.push_back("foreground"); }

  private:
    bool starts_;
    std::vector<std::string>& heard_;
};

constexpr double kStart = 100.0;  // the host's steady clock at the start, in seconds
constexpr double kRefresh = 1.0 / 60;

class HostDrivenRunTest : public testsupport::FreshRuntime {
  protected:
    std::unique_ptr<engine::HostDrivenRun> started(bool starts = true) {
        engine::AppEntry entry{
            [this, starts] { return std::make_unique<HeardApp>(starts, heard_); }, {}};
        auto run = std::make_unique<engine::HostDrivenRun>(
            entry, engine::RunOptions{},
            [this](const std::string& line) { lines_.push_back(line); });
        started_ = run->start({&renderer_, &audio_, &settings_, &host_}, {360, 600}, kStart, {});
        return run;
    }

    engine::NullRenderer renderer_;
    engine::RecordingAudio audio_;
    engine::SettingsStore settings_;
    engine::SimulatedHost host_;
    std::vector<std::string> heard_;
    std::vector<std::string> lines_;
    bool started_ = false;
};

// Each callback of the host's clock either runs a frame stepped by the time since the last one
// (clamped after a stall) or, coming too early for the game's interval, runs nothing.
TEST_F(HostDrivenRunTest, FramesStepByTheHostsClockAtTheGamesInterval) {
    auto run = started();
    ASSERT_TRUE(started_);
    struct Callback {
        double at;        // since the start
        double interval;  // the game's animation interval by then
        bool runs;
        double step;
    };
    const Callback callbacks[] = {
        {kRefresh, kRefresh, true, kRefresh},
        {1.5 * kRefresh, kRefresh, false, 0},  // a 120 Hz display's refresh between two frames
        {2 * kRefresh, kRefresh, true, kRefresh},
        {2 * kRefresh + 0.5, kRefresh, true, engine::kMaxFrameSeconds},  // after a stall
        {3 * kRefresh + 0.5, 2 * kRefresh, false, 0},  // the game asked for 30 frames a second
        {4 * kRefresh + 0.5, 2 * kRefresh, true, 2 * kRefresh},
    };
    uint64_t frames = engine::engine().frame();
    for (const Callback& c : callbacks) {
        SCOPED_TRACE(c.at);
        engine::engine().director().setAnimationInterval(c.interval);
        EXPECT_EQ(run->frame(kStart + c.at), c.runs);
        if (c.runs) {
            ++frames;
            EXPECT_NEAR(engine::engine().lastDt(), c.step, 1e-9);
        }
        EXPECT_EQ(engine::engine().frame(), frames);
    }
    EXPECT_EQ(heard_, std::vector<std::string>{"launch"});
}

// The activity's pause and resume take the contract's steps once each; the frames the host
// calls for while paused run nothing, and the first after resuming steps from the resume.
TEST_F(HostDrivenRunTest, PauseAndResumeTakeTheBackgroundAndForegroundSteps) {
    auto run = started();
    ASSERT_TRUE(run->frame(kStart + kRefresh));
    run->pause();
    run->pause();
    EXPECT_TRUE(engine::engine().isPaused());
    const uint64_t frames = engine::engine().frame();
    EXPECT_FALSE(run->frame(kStart + 2 * kRefresh));
    EXPECT_EQ(engine::engine().frame(), frames);
    run->resume(kStart + 30);
    run->resume(kStart + 30);
    EXPECT_FALSE(engine::engine().isPaused());
    ASSERT_TRUE(run->frame(kStart + 30 + kRefresh));
    EXPECT_NEAR(engine::engine().lastDt(), kRefresh, 1e-9);
    EXPECT_EQ(heard_, (std::vector<std::string>{"launch", "background", "foreground"}));
}

// The services are the engine's for as long as the run lives, at the surface's size and then at
// a turned one; its end takes them back.
TEST_F(HostDrivenRunTest, TheServicesAreInstalledForTheRunAndTheSurfaceSizeFollowsTheHost) {
    auto run = started();
    EXPECT_EQ(engine::engine().audio(), &audio_);
    EXPECT_EQ(engine::engine().javaBridge(), &host_);
    EXPECT_EQ(engine::engine().director().winSizeInPixels().width, 360);
    run->resize({600, 360});
    EXPECT_EQ(engine::engine().director().winSizeInPixels().width, 600);
    EXPECT_EQ(engine::engine().director().winSizeInPixels().height, 360);
    run.reset();
    EXPECT_EQ(engine::engine().audio(), nullptr);
    EXPECT_EQ(engine::engine().javaBridge(), nullptr);
}

// A game that does not start says so once; the host's later callbacks then do nothing, and a
// second start is refused rather than launching twice.
TEST_F(HostDrivenRunTest, AGameThatDoesNotStartRunsNothing) {
    testing::internal::CaptureStderr();
    auto run = started(false);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started_);
    EXPECT_EQ(errors, "booboo: the application did not start\n");
    EXPECT_FALSE(run->frame(kStart + kRefresh));
    run->pause();
    run->resume(kStart + 1);
    EXPECT_FALSE(run->start({&renderer_, &audio_, &settings_, &host_}, {360, 600}, kStart, {}));
    EXPECT_EQ(engine::engine().frame(), 0u);
    EXPECT_EQ(heard_, std::vector<std::string>{"launch"});
}

}  // namespace
