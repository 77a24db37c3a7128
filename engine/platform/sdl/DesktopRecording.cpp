#include "engine/platform/sdl/DesktopRecording.h"

#include <SDL.h>

#include "engine/log/Log.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

std::unique_ptr<DesktopRecording> DesktopRecording::open(const std::filesystem::path& file,
                                                         std::string& error) {
    std::unique_ptr<DesktopRecording> recording(new DesktopRecording(file));
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec)) {
        recording->file_.open(file, std::ios::binary | std::ios::trunc);
    }
    if (!recording->file_.is_open()) {
        error = "--record: cannot write '" + file.string() + "'";
        return nullptr;
    }
    return recording;
}

void DesktopRecording::start(const RunOptions& options, SdlWindow& window,
                             const std::string& program) {
    // A size the replay cannot follow is better not offered to the player.
    SDL_SetWindowResizable(window.handle(), SDL_FALSE);
    RecordedRun run{.options = options, .scriptFile = name_, .program = program};
    window.drawableSize(run.options.windowWidth, run.options.windowHeight);
    window.windowSize(run.screenWidth, run.screenHeight);
    width_ = run.options.windowWidth;
    height_ = run.options.windowHeight;
    recorder_ = std::make_unique<LiveRecorder>(file_, run);
}

void DesktopRecording::frameRan() {
    recorder_->frameRan();
}

void DesktopRecording::background() {
    recorder_->background();
}

void DesktopRecording::foreground() {
    recorder_->foreground();
}

void DesktopRecording::resized(int pixelWidth, int pixelHeight) {
    if (pixelWidth == width_ && pixelHeight == height_) return;
    std::string size = std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight);
    recorder_->comment("the window became " + size +
                       " pixels here; the replay keeps its first size");
    if (!resizeWarned_) warn("record: the window was resized; the replay keeps its first size");
    resizeWarned_ = true;
}

void DesktopRecording::windowClosed(std::ostream& out) {
    recorder_->finish(out);
}

void DesktopRecording::gameEnded() {
    recorder_->gameEnded();
}

}  // namespace engine
