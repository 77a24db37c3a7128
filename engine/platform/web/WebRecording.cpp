#include "engine/platform/web/WebRecording.h"

#include <cmath>

#include "engine/automation/Dump.h"
#include "engine/core/Engine.h"
#include "engine/platform/Platform.h"

namespace engine::web {

WebRecording::WebRecording(const RunOptions& options, Size pixels, Size cssSize)
    : fps_(options.fps) {
    RecordedRun run{.options = options,
                    .screenWidth = static_cast<int>(std::lround(cssSize.width)),
                    .screenHeight = static_cast<int>(std::lround(cssSize.height)),
                    .scriptFile = kFileName,
                    .place = "the browser page"};
    run.options.windowWidth = static_cast<int>(pixels.width);
    run.options.windowHeight = static_cast<int>(pixels.height);
    // The replay runs on the developer's machine with its own packaged files, which are the
    // page's; and it draws every frame, as the page does, so that the final dump's renderer
    // figures (those of the last frame drawn) agree too.
    run.options.assets = BOOBOO_DEFAULT_ASSET_DIR;
    run.options.drawEveryFrame = true;
    recorder_ = std::make_unique<SessionRecorder>(text_, recordingHeader(run));
    engine().dispatcher().setQueueObserver(
        [this](const EventDispatcher::QueuedEvent& e) { recorder_->event(engine().frame(), e); });
}

WebRecording::~WebRecording() {
    engine().dispatcher().setQueueObserver({});
}

int WebRecording::framesDue(double nowMs) {
    if (!scheduled_) {
        scheduled_ = true;
        scheduleStartMs_ = nowMs;
        framesOnSchedule_ = 0;
    }
    // Half a frame of slack: refreshes at the game's rate, however they jitter, get one each.
    const double elapsed = (nowMs - scheduleStartMs_) / 1000.0;
    int64_t due = static_cast<int64_t>(std::floor(elapsed * fps_ + 0.5)) + 1 - framesOnSchedule_;
    if (due * frameSeconds() > kMaxFrameSeconds) {
        // Far behind (a stall, a slow machine): no sprint to catch up; the schedule restarts.
        scheduleStartMs_ = nowMs;
        framesOnSchedule_ = 0;
        due = 1;
    }
    if (due <= 0) return 0;
    framesOnSchedule_ += due;
    return static_cast<int>(due);
}

void WebRecording::frameRan() {
    recorder_->frameRan(engine().frame(), static_cast<uint64_t>(fps_));
}

void WebRecording::background() {
    recorder_->background(engine().frame());
}

void WebRecording::foreground() {
    recorder_->foreground(engine().frame());
    scheduled_ = false;
}

void WebRecording::gameEnded() {
    recorder_->endedByGame(engine().frame());
}

std::string WebRecording::textSoFar(std::ostream& out) {
    std::string ending = recorder_->ending(engine().frame());
    if (!ending.empty()) out << dumpState() << std::endl;
    return text_.str() + ending;
}

}  // namespace engine::web
