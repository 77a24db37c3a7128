/*
 * Runs a script against the engine at a fixed time step. runScript builds a backend and gives it
 * to a ScriptRunner, whose result becomes the status.
 */
#include "engine/platform/VirtualClockRun.h"

#include <istream>
#include <ostream>
#include <vector>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screenshot.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {

void VirtualClockBackend::stepFrame() {
    // Without a renderer the frames still run, only undrawn.
    const bool draw = drawEveryFrame_ && renderer_ != nullptr;
    runFrame(1.0 / fps_, draw);
    if (draw) renderer_->waitUntilDrawn();
}

void VirtualClockBackend::enterBackground() {
    engine::enterBackground(app_);
}

void VirtualClockBackend::enterForeground() {
    engine::enterForeground(app_);
}

std::string VirtualClockBackend::screenshot(const std::string& file) {
    if (!renderer_) {
        warn("screenshot not written: %s (no GL context)", file.c_str());
        return {};
    }
    // The frames before this may have run undrawn, so the current state is drawn before its pixels
    // are read.
    engine().drawFrame();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    renderer_->readPixels(nullptr, rgba, width, height);
    std::string writeProblem;
    // The result is dropped on purpose: a failed write comes back as text, while a missing
    // renderer or a failed encoding is only warned about and returns an empty string.
    writePng(file, rgba, width, height, &writeProblem);
    return writeProblem;
}

int runScript(Application& app, GlRenderer* renderer, int fps, std::istream& script,
              std::ostream& out, std::ostream& err, bool drawEveryFrame) {
    VirtualClockBackend backend(app, renderer, fps, drawEveryFrame);
    return ScriptRunner(backend, out, err).run(script);
}

}  // namespace engine
