#include "engine/platform/web/WebRecording.h"

#include <cmath>

#include "engine/platform/web/WebPage.h"

namespace engine::web {

WebRecording::WebRecording(const RunOptions& options, Size pixels, Size cssSize)
    : schedule_(options.fps) {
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
    recorder_ = std::make_unique<LiveRecorder>(text_, run);
}

void WebRecording::foreground() {
    recorder_->foreground();
    schedule_.restart();
}

int WebRecording::ToPage::sync() {
    if (pptr() != pbase()) {
        pageRecorded(str().c_str());
        str({});
    }
    return std::stringbuf::sync();
}

}  // namespace engine::web
