// The session recorder: what it writes for events arriving in given frames, and that the
// script runner, given what it wrote, queues the very same events in the very same frames.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/automation/Dump.h"
#include "engine/automation/Script.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/SessionRecorder.h"
#include "scenekit/HostMethods.h"
#include "tests/support/FreshRuntime.h"

namespace engine {
namespace {

using Event = EventDispatcher::QueuedEvent;

Event touch(TouchPhase phase, int id, float x, float y) {
    return {false, phase, id, {x, y}, KeyCode::Unknown};
}

Event key(KeyCode code) {
    return {true, TouchPhase::Began, 0, {}, code};
}

// One line per thing that happened, with the number of frames run before it.
std::string describe(uint64_t frame, const Event& e) {
    if (e.isKey) return format("%llu key %d", static_cast<unsigned long long>(frame), int(e.key));
    return format("%llu touch %d #%d %.9g,%.9g", static_cast<unsigned long long>(frame),
                  static_cast<int>(e.phase), e.id, static_cast<double>(e.point.x),
                  static_cast<double>(e.point.y));
}

// Counts frames and notes the lifecycle, as the window's session saw them.
class ReplayBackend final : public ScriptBackend {
  public:
    int fps() const override { return 60; }
    void stepFrame() override { ++frames; }
    void enterBackground() override { log.push_back(std::to_string(frames) + " background"); }
    void enterForeground() override { log.push_back(std::to_string(frames) + " foreground"); }
    std::string screenshot(const std::string&) override { return {}; }

    uint64_t frames = 0;
    std::vector<std::string> log;
};

class SessionRecorderTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        events().setSink([](const std::string&) {});
    }

    std::ostringstream script;
    SessionRecorder recorder{script, "# header\n"};
};

TEST_F(SessionRecorderTest, WritesEachEventAfterTheFramesBeforeIt) {
    recorder.event(0, touch(TouchPhase::Began, 0, 10, 20));  // at the launch: no frames first
    recorder.event(3, touch(TouchPhase::Moved, 0, 11.5f, 20));
    recorder.event(3, touch(TouchPhase::Began, 2, 300, 400));
    recorder.event(4, key(KeyCode::Back));
    recorder.event(4, key(KeyCode::Unknown));  // no script can press it, so it is left out
    recorder.event(9, touch(TouchPhase::Cancelled, 2, 300, 400));
    recorder.background(9);
    recorder.foreground(9);  // the window's frames do not run in the background
    recorder.event(10, touch(TouchPhase::Ended, 0, -4, 2000));
    recorder.finish(12);
    recorder.event(13, key(KeyCode::Back));  // after the end, nothing more
    EXPECT_EQ(script.str(),
              "# header\n"
              "down 10,20\n"
              "frames 3\n"
              "move 11.5,20\n"
              "down 300,400 2\n"
              "frames 1\n"
              "key back\n"
              "frames 5\n"
              "cancel 300,400 2\n"
              "background\n"
              "foreground\n"
              "frames 1\n"
              "up -4,2000\n"
              "frames 2\n"
              "dump\n"
              "quit\n");
}

// Frames without events are written in batches, so a killed session replays nearly to its end.
TEST_F(SessionRecorderTest, FramesWithoutEventsAreWrittenInBatches) {
    for (uint64_t frame = 1; frame <= 130; ++frame) {
        recorder.frameRan(frame, 60);
        if (frame == 70) recorder.event(frame, key(KeyCode::Back));
    }
    EXPECT_EQ(script.str(), "# header\nframes 60\nframes 10\nkey back\nframes 60\n");
}

// A page hands out its recording while the session goes on: each copy ends so that it replays
// to the frame it was taken at, and the script itself goes on as if no copy had been taken.
TEST_F(SessionRecorderTest, AnEndingTakenMidwayLeavesTheRecordingOpen) {
    recorder.event(2, key(KeyCode::Back));
    EXPECT_EQ(recorder.ending(2), "dump\nquit\n");
    EXPECT_EQ(recorder.ending(1), "dump\nquit\n");  // a frame already written is not undone
    EXPECT_EQ(recorder.ending(2 + 2 * kMostFramesPerLine + 5),
              "frames 600000\nframes 600000\nframes 5\ndump\nquit\n");
    for (uint64_t frame = 3; frame <= 70; ++frame) recorder.frameRan(frame, 60);
    EXPECT_EQ(recorder.ending(75), "frames 13\ndump\nquit\n");
    recorder.event(75, touch(TouchPhase::Began, 0, 1, 2));
    recorder.finish(80);
    EXPECT_EQ(script.str(),
              "# header\nframes 2\nkey back\nframes 60\nframes 13\ndown 1,2\nframes 5\n"
              "dump\nquit\n");
    EXPECT_EQ(recorder.ending(90), "");  // the script has ended
}

// The game leaving from inside a frame: the replay runs that frame and ends there too.
TEST_F(SessionRecorderTest, AnEndByTheGameRunsItsFrameAndStops) {
    recorder.event(1, key(KeyCode::Back));
    recorder.endedByGame(2);
    recorder.finish(2);
    EXPECT_EQ(script.str(),
              "# header\nframes 1\nkey back\nframes 1\n"
              "# the game ended the application in the frame above\n");
}

TEST_F(SessionRecorderTest, TheReplayQueuesTheSameEventsInTheSameFrames) {
    // Points of a high-density screen and fingers, gaps longer than one line may hold.
    const std::vector<std::pair<uint64_t, Event>> played = {
        {0, touch(TouchPhase::Began, 0, 0.1f, 1023.99f)},
        {1, touch(TouchPhase::Moved, 0, 1.0f / 3.0f, 123.456789f)},
        {1, touch(TouchPhase::Began, 1, 767.5f, 1e-7f)},
        {700001, touch(TouchPhase::Ended, 1, 2.5f * 1.1f, 16384.f)},
        {700001, key(KeyCode::Enter)},
        {1300002, touch(TouchPhase::Cancelled, 0, -0.75f, 3.14159265f)},
    };
    std::vector<std::string> expected, replayed;
    for (const auto& [frame, e] : played) {
        recorder.event(frame, e);
        expected.push_back(describe(frame, e));
    }
    recorder.background(1300002);
    expected.push_back("1300002 background");
    recorder.finish(1300005);

    ReplayBackend backend;
    engine().dispatcher().setQueueObserver(
        [&](const Event& e) { backend.log.push_back(describe(backend.frames, e)); });
    std::istringstream in(script.str());
    std::ostringstream out, err;
    EXPECT_EQ(ScriptRunner(backend, out, err).run(in), 0) << err.str();
    engine().dispatcher().setQueueObserver({});
    EXPECT_EQ(backend.log, expected);
    EXPECT_EQ(backend.frames, 1300005u);
    EXPECT_EQ(out.str().find('{'), 0u);  // the final dump
}

// Fed by the engine, for the window and the page alike: events in the frame they were queued
// in, until the recorder goes; a copy's ending and the end itself both print the final dump.
TEST_F(SessionRecorderTest, TheLiveRecorderTakesTheEnginesEventsInItsFrames) {
    std::ostringstream live, dumps;
    RecordedRun run;
    run.options.fps = 2;  // frames without events go two at a time
    run.scriptFile = "s.script";
    {
        LiveRecorder recorder(live, run);
        engine().dispatcher().queueKey(KeyCode::Back);
        for (int i = 0; i < 3; ++i) {
            engine().stepFrame(0.5);
            recorder.frameRan();
        }
        recorder.background();
        engine().dispatcher().queueKey(KeyCode::Enter);
        engine().stepFrame(0.5);
        EXPECT_EQ(recorder.endingNow(dumps), "frames 1\ndump\nquit\n");
        recorder.finish(dumps);
        EXPECT_EQ(recorder.endingNow(dumps), "");  // ended: no more dumps
        recorder.gameEnded();
    }
    engine().dispatcher().queueKey(KeyCode::Back);  // the recorder has gone
    const std::string header = recordingHeader(run);
    ASSERT_EQ(live.str().substr(0, header.size()), header);
    EXPECT_EQ(live.str().substr(header.size()),
              "key back\nframes 2\nframes 1\nbackground\nkey enter\nframes 1\ndump\nquit\n");
    std::istringstream printed(dumps.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(lines[0], dumpState());
}

TEST(RecordingHeaderTest, NamesTheReplayCommandAndWhatTheRunStartedFrom) {
    RecordedRun run;
    run.options.windowWidth = 1152;
    run.options.windowHeight = 2048;
    run.options.seed = 42;
    run.options.fps = 30;
    run.options.host.methods = hostmethods::kAll;
    run.options.host.yes = {"ViewScaleCheck"};
    run.options.host.missing = {"ShowRewardAd", "ShowFullScreenAd"};
    run.screenWidth = 576;
    run.screenHeight = 1024;
    run.scriptFile = "bug.script";
    std::string header = recordingHeader(run);
    EXPECT_NE(header.find("\n#   booboo --headless --window 1152x2048 --seed 42 --fps 30 "
                          "--host-view-scale --host-missing ShowFullScreenAd,ShowRewardAd "
                          "--script bug.script\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("1152x2048 pixels (576x1024 screen units)"), std::string::npos);
    EXPECT_NE(header.find("# A session recorded in the game's window."), std::string::npos);
    EXPECT_NE(header.find("settings: the defaults"), std::string::npos);

    run.options.settingsFile = "/home/p/settings.txt";
    run.screenWidth = 1152;
    run.screenHeight = 2048;
    header = recordingHeader(run);
    EXPECT_EQ(header.find("screen units"), std::string::npos);
    run.screenWidth = run.screenHeight = 0;  // no screen size known, as a page has none
    EXPECT_EQ(recordingHeader(run).find("screen units"), std::string::npos);
    EXPECT_NE(header.find("started from the state of /home/p/settings.txt"), std::string::npos);
    // A page draws every frame, and its replay must too for the last frame's figures to agree.
    run.options.drawEveryFrame = true;
    run.place = "the browser page";
    header = recordingHeader(run);
    EXPECT_NE(header.find("# A session recorded in the browser page."), std::string::npos);
    EXPECT_NE(header.find(" --fps 30 --draw-frames --host-view-scale "), std::string::npos);
    for (size_t start = 0; start < header.size(); start = header.find('\n', start) + 1) {
        EXPECT_EQ(header[start], '#') << header;  // comments only: the replay skips them
    }
}

}  // namespace
}  // namespace engine
