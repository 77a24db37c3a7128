// The run of a backend whose frames the host calls for: on Android the activity's GL surface
// calls back once per display refresh, and again when the activity pauses, resumes, turns or is
// touched; each callback takes the contract's step for it (Platform.h, PlatformRun.h,
// FramePacer.h), in the order every backend takes them. The host's Java answers the host
// methods (JniBridge, handed in as the host service with the others).
//
// What of the contract applies, and what does not:
// - The application entry (AppEntry, its factory), prepareRun, the session with its exit handler
//   and launch, input, resizing, the background and foreground steps: all of it, as elsewhere.
// - Frame pacing: each frame's step (measured, clamped) and the refresh that comes too early for
//   the game's animation interval. Not the rest after a frame: the host calls back at the
//   display's next refresh, so this backend never waits; and no fixed schedule, which is for a
//   recorded window.
// - The command line: none of it (readCommandLine, the usage, the error line and exit status 2).
//   The activity has no argv and owns the process: it hands over the options it means, and a run
//   that cannot start says so by start()'s answer; the process does not exit.
// Depends on the platform contract.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/platform/FramePacer.h"
#include "engine/platform/Platform.h"
#include "engine/platform/PlatformRun.h"

namespace engine {

class HostDrivenRun {
  public:
    // Duty 2's first part, before the host makes the services (they may warn): event lines into
    // `sink` (the activity's log), the asset folder and the seed from `options`; then the
    // application from the program's factory.
    HostDrivenRun(const AppEntry& entry, const RunOptions& options, EventLog::Sink sink);
    // Duty 7: the session ends first, releasing the scenes while the services still exist.
    ~HostDrivenRun();
    HostDrivenRun(const HostDrivenRun&) = delete;
    HostDrivenRun& operator=(const HostDrivenRun&) = delete;

    // Duties 2 and 4, once the surface has its GL context: the services installed with the
    // surface's size in pixels, the exit handler, the launch at frame 0 at `now` (the host's
    // steady clock, in seconds). False, with the session's line, when the game did not start;
    // frames then run nothing.
    bool start(const PlatformServices& services, Size surfacePixels, double now,
               std::function<void(int status)> onExit);

    // Duty 5, the host's frame callback at `now`: one frame, drawn. False when it ran nothing:
    // a refresh too early for the game's interval, a run not started, or one in the background.
    bool frame(double now);

    // Duty 3: a turned phone or a new surface.
    void resize(Size pixels);

    // Duty 6: the activity paused and resumed. The first frame after resuming steps from
    // `now`, not from the last frame before the pause.
    void pause();
    void resume(double now);

  private:
    std::unique_ptr<Application> app_;
    std::optional<PlatformSession> session_;
    std::optional<FramePacer> pacer_;
    bool started_ = false;
    bool inBackground_ = false;
};

}  // namespace engine
