// The page's side of recording (the page opened with ?record): the session written as the
// desktop's --record writes it, header and all, but kept in the page's memory, since a page has
// no file to write; the page hands the text so far out at any moment (booboo.recording() and
// its "Save recording" link). While recording, every frame is 1/fps of the clock, as the
// replay runs them, on the refresh schedule.
// Depends on the session recorder, the refresh schedule and the dump.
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
    ~WebRecording();
    WebRecording(const WebRecording&) = delete;
    WebRecording& operator=(const WebRecording&) = delete;

    double frameSeconds() const { return schedule_.frameSeconds(); }
    // How many frames to run at an animation frame of the page at `nowMs`.
    int framesDue(double nowMs) { return schedule_.framesDue(nowMs / 1000.0); }
    void frameRan();
    void background();
    // Time in the background does not run: the schedule starts again at the next frame.
    void foreground();
    // The game ended the application in the current frame.
    void gameEnded();
    // The script so far, ending with the frames up to now, dump and quit, so that it replays
    // to this very frame; that dump goes to `out` at once, as the replay prints it.
    std::string textSoFar(std::ostream& out);

  private:
    std::ostringstream text_;
    std::unique_ptr<SessionRecorder> recorder_;
    int fps_;
    RefreshSchedule schedule_;
};

}  // namespace engine::web
