#include "engine/platform/web/WebRecording.h"

#include <cmath>

#include "engine/automation/Dump.h"
#include "engine/core/Engine.h"
#include "engine/platform/web/WebPage.h"

namespace engine::web {

WebRecording::WebRecording(const RunOptions& options, Size pixels, Size cssSize)
    : fps_(options.fps), schedule_(options.fps) {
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

void WebRecording::frameRan() {
    recorder_->frameRan(engine().frame(), static_cast<uint64_t>(fps_));
}

void WebRecording::background() {
    recorder_->background(engine().frame());
}

void WebRecording::foreground() {
    recorder_->foreground(engine().frame());
    schedule_.restart();
}

void WebRecording::gameEnded() {
    recorder_->endedByGame(engine().frame());
}

std::string WebRecording::endingNow(std::ostream& out) {
    std::string ending = recorder_->ending(engine().frame());
    if (!ending.empty()) out << dumpState() << std::endl;
    return ending;
}

int WebRecording::ToPage::sync() {
    if (pptr() == pbase()) return 0;
    pageRecorded(str().c_str());
    str({});
    return 0;
}

}  // namespace engine::web
