/*
 * Lets a host that owns the loop and the clock drive the engine: the constructor makes the app,
 * start launches it, and frame, pause and resume do nothing until that has succeeded.
 */
#include "engine/platform/jni/HostDrivenRun.h"

namespace engine {

HostDrivenRun::HostDrivenRun(const AppEntry& entry, const RunOptions& options,
                             EventLog::Sink sink) {
    prepareRun(options, std::move(sink));
    app_ = entry.makeApp();
}

HostDrivenRun::~HostDrivenRun() {
    // The session goes first, while the app it launched still exists.
    session_.reset();
}

bool HostDrivenRun::start(const PlatformServices& services, Size surfacePixels, double now,
                          std::function<void(int status)> onExit) {
    // session_ stays set after a failed launch, so start cannot be tried again on the same object.
    if (session_ || !app_) return false;
    session_.emplace(services, surfacePixels, std::move(onExit));
    started_ = session_->launch(*app_, programName(nullptr));
    pacer_.emplace(now);
    return started_;
}

bool HostDrivenRun::frame(double now) {
    // started_ is tested first because pacer_ is filled only by start.
    if (!started_ || inBackground_ || pacer_->tooEarly(now)) return false;
    runFrame(pacer_->frameStarts(now), true);
    return true;
}

void HostDrivenRun::resize(Size pixels) {
    if (session_) resizeWindow(pixels);
}

void HostDrivenRun::pause() {
    if (!started_ || inBackground_) return;
    inBackground_ = true;
    enterBackground(*app_);
}

void HostDrivenRun::resume(double now) {
    if (!started_ || !inBackground_) return;
    inBackground_ = false;
    pacer_->restart(now);
    enterForeground(*app_);
}

}  // namespace engine
