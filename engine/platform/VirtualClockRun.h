// A run on the virtual clock driven by an automation script (automation.md): every frame is
// 1/fps seconds whatever the real time, so a script and a seed give the same event lines and
// dumps on every machine. The headless runner and the browser page's test mode both use it.
// Depends on the platform contract, the script runner and the GL renderer (for screenshots).
#pragma once

#include <iosfwd>

#include "engine/automation/Script.h"
#include "engine/core/Engine.h"

namespace engine {

class GlRenderer;

class VirtualClockBackend final : public ScriptBackend {
  public:
    // renderer may be null: there is nothing to take screenshots from. Frames are drawn for
    // screenshots only, or every frame with drawEveryFrame (as a window draws them).
    VirtualClockBackend(Application& app, GlRenderer* renderer, int fps, bool drawEveryFrame)
        : app_(app), renderer_(renderer), fps_(fps), drawEveryFrame_(drawEveryFrame) {}

    int fps() const override { return fps_; }
    void stepFrame() override;
    void enterBackground() override;
    void enterForeground() override;
    std::string screenshot(const std::string& file) override;

  private:
    Application& app_;
    GlRenderer* renderer_;
    int fps_;
    bool drawEveryFrame_;
};

// Runs the script to its end (0), to quit (0) or to its first bad line (2); dumps and event
// lines go to out, "script:LINE: message" to err.
int runScript(Application& app, GlRenderer* renderer, int fps, std::istream& script,
              std::ostream& out, std::ostream& err, bool drawEveryFrame = false);

}  // namespace engine
