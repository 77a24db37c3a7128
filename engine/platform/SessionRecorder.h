// A played session written down as an automation script (automation.md) while it happens:
// every touch, key and trip to the background, each line before the frame that delivers it,
// with "frames N" lines for the frames in between. Played with `booboo --headless --script`
// and the options its header names, it reaches the same state frame for frame, provided every
// frame of the session was 1/fps seconds of the clock. Each line is flushed as it is written,
// so a session that crashes or is killed still leaves a script that replays up to about then.
// LiveRecorder feeds one from the running engine, for the window and the page alike.
// Depends on the script grammar, the event dispatcher and (LiveRecorder) the engine and the dump.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/automation/CommandLine.h"
#include "engine/input/EventDispatcher.h"

namespace engine {

// What the header says about the recorded run: the options the replay needs and the sizes
// the session had.
struct RecordedRun {
    RunOptions options;   // windowWidth/Height: the drawable's pixels
    int screenWidth = 0;  // the window in screen units, when it differs from the pixels
    int screenHeight = 0;
    std::string scriptFile;  // as the replay command names it
    std::string program = "booboo";
    std::string place = "the game's window";  // where it was played, for the header's first line
};

// The comment lines the script starts with: how to replay it and what it started from.
std::string recordingHeader(const RecordedRun& run);

// The options a headless replay of the run is given, without --script.
std::string replayArguments(const RunOptions& options);

class SessionRecorder {
  public:
    // Writes the header at once. Frame numbers are the engine's: the launch is frame 0, and
    // an event arriving while frame n is the last one run is delivered in frame n + 1.
    SessionRecorder(std::ostream& out, const std::string& header);

    void event(uint64_t frame, const EventDispatcher::QueuedEvent& event);
    void background(uint64_t frame);
    void foreground(uint64_t frame);
    void comment(uint64_t frame, const std::string& text);
    // After each frame: once `batch` frames have run since the last line, they are written, so
    // that a session that crashes or is killed replays to within `batch` frames of its end.
    void frameRan(uint64_t frame, uint64_t batch);
    // The window was closed after `frame`: the frames up to it, the final dump and quit.
    void finish(uint64_t frame);
    // What finish(frame) would write, leaving the recording open: appended to the script so
    // far, it replays the session up to `frame` while the session goes on (a page hands out
    // its recording at any moment). Empty once the script has ended.
    std::string ending(uint64_t frame) const;
    // The game ended the application inside `frame`: the frames up to and with it, no more.
    void endedByGame(uint64_t frame);

  private:
    void catchUp(uint64_t frame);
    void write(const std::string& line);

    std::ostream& out_;
    uint64_t written_ = 0;  // the frames the script has advanced so far
    bool done_ = false;
};

// A recorder fed by the running engine: the header at once, then every event the dispatcher is
// given, in the engine's frame, until it goes; frames without events a second's worth at a time.
class LiveRecorder {
  public:
    LiveRecorder(std::ostream& out, const RecordedRun& run);
    ~LiveRecorder();
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    // After each frame.
    void frameRan();
    void background();
    void foreground();
    void comment(const std::string& text);
    // The game ended the application in the current frame.
    void gameEnded();
    // The session is over: the script ends with the frames up to now, dump and quit, and that
    // dump goes to `dumpOut` as one line, as a headless `dump` prints it.
    void finish(std::ostream& dumpOut);
    // The same ending without ending the script, for a copy of it that replays to this frame;
    // the dump goes to `dumpOut` likewise. Empty, with no dump, once the script has ended.
    std::string endingNow(std::ostream& dumpOut);

  private:
    SessionRecorder recorder_;
    uint64_t batch_;
};

}  // namespace engine
