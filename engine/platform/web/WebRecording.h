// The page's side of recording (the page opened with ?record): the session written as the
// desktop's --record writes it, header and all, each line handed to the page as it is written,
// since a page has no file to write. The page keeps the text, so it still holds the session
// when the module has stopped (a crash): that text replays to within a second of the end, as a
// killed window's file does. While the game runs, the page asks for the ending that makes the
// text so far replay to the current frame (booboo.recording() and its "Save recording" link).
// Every frame is 1/fps of the clock, as the replay runs them, on the refresh schedule.
// Depends on the session recorder, the refresh schedule and the page.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/automation/CommandLine.h"
#include "engine/math/Geometry.h"
#include "engine/platform/RefreshSchedule.h"
#include "engine/platform/SessionRecorder.h"

namespace engine::web {

class WebRecording {
  public:
    // The name the header's replay command and the saved file give the script.
    static constexpr const char* kFileName = "booboo-session.script";

    // Writes the header for a canvas whose buffer keeps `pixels` for the session, laid out at
    // `cssSize` CSS pixels, and takes down every event queued from now on.
    WebRecording(const RunOptions& options, Size pixels, Size cssSize);
    WebRecording(const WebRecording&) = delete;
    WebRecording& operator=(const WebRecording&) = delete;

    double frameSeconds() const { return schedule_.frameSeconds(); }
    // How many frames to run at an animation frame of the page at `now`, in seconds of the
    // page's steady clock.
    int framesDue(double now) { return schedule_.framesDue(now); }
    void frameRan() { recorder_->frameRan(); }
    void background() { recorder_->background(); }
    // Time in the background does not run: the schedule starts again at the next frame.
    void foreground();
    // The game ended the application in the current frame.
    void gameEnded() { recorder_->gameEnded(); }
    // What the page's text needs after it to replay to this very frame: the frames up to now,
    // dump and quit; that dump goes to `out` at once, as the replay prints it. Empty once the
    // game has ended the application (the text ends in that frame already).
    std::string endingNow(std::ostream& out) { return recorder_->endingNow(out); }

  private:
    // Hands what the recorder wrote to the page at each flush (the recorder flushes every line).
    class ToPage : public std::stringbuf {
        int sync() override;
    };

    ToPage toPage_;
    std::ostream text_{&toPage_};
    std::unique_ptr<LiveRecorder> recorder_;
    RefreshSchedule schedule_;
};

}  // namespace engine::web
