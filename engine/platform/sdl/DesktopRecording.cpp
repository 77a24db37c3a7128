/*
 * Writes the played session to a script file and tracks whether each write reached it. The file is
 * opened before there is a window; start() then creates the recorder, which the frame, background,
 * resize and ending calls use unchecked, so it must come before them, while discard() works
 * without it. After each step checkWrites() looks at the stream, and the first failure is kept for
 * the closing message.
 */
#include "engine/platform/sdl/DesktopRecording.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "engine/log/Log.h"
#include "engine/platform/sdl/SdlWindow.h"

namespace engine {

std::unique_ptr<DesktopRecording> DesktopRecording::open(const std::filesystem::path& file,
                                                         std::string& error) {
    std::unique_ptr<DesktopRecording> recording(new DesktopRecording(file));
    std::error_code ec;
    // With an error code, a path that does not exist yet gives false instead of throwing, and the
    // file is then created.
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
    // The copied options take the drawable's pixels, which can exceed the window's size on a
    // high-density display.
    window.drawableSize(run.options.windowWidth, run.options.windowHeight);
    window.windowSize(run.screenWidth, run.screenHeight);
    width_ = run.options.windowWidth;
    height_ = run.options.windowHeight;
    program_ = program;
    recorder_ = std::make_unique<LiveRecorder>(file_, run);
    checkWrites();
}

void DesktopRecording::checkWrites() {
    // A failed stream stays failed, so the stored reason keeps later calls from warning again.
    if (file_.good() || !writeFailure_.empty()) return;
    writeFailure_ = errno != 0 ? std::strerror(errno) : "a write failed";
    warn("record: cannot write '%s' (%s); the recording is incomplete from here on", name_.c_str(),
         writeFailure_.c_str());
}

void DesktopRecording::discard() {
    if (file_.is_open()) file_.close();
    std::error_code ec;
    std::filesystem::remove(name_, ec);
}

std::string DesktopRecording::incomplete() const {
    return "the recording '" + name_ + "' is incomplete: it could not be written to its end (" +
           writeFailure_ + ")";
}

void DesktopRecording::frameRan() {
    recorder_->frameRan();
    checkWrites();
}

void DesktopRecording::background() {
    recorder_->background();
    checkWrites();
}

void DesktopRecording::foreground() {
    recorder_->foreground();
    checkWrites();
}

void DesktopRecording::resized(int pixelWidth, int pixelHeight) {
    // The first size is never updated: from 600x1000, a change to 500x900 is noted, and the return
    // to 600x1000 is not.
    if (pixelWidth == width_ && pixelHeight == height_) return;
    std::string size = std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight);
    recorder_->comment("the window became " + size +
                       " pixels here; the replay keeps its first size");
    checkWrites();
    if (!resizeWarned_) warn("record: the window was resized; the replay keeps its first size");
    resizeWarned_ = true;
}

bool DesktopRecording::windowClosed(std::ostream& out) {
    recorder_->finish(out);
    // The last lines may only fail here, on a disk that keeps writes back.
    if (file_.is_open()) file_.close();
    checkWrites();
    return writeFailure_.empty();
}

void DesktopRecording::gameEnded() {
    recorder_->gameEnded();
    // Closing flushes the buffered lines, so the check after it sees a late failure.
    if (file_.is_open()) file_.close();
    checkWrites();
    if (!writeFailure_.empty())
        std::cerr << program_ << ": --record: " << incomplete() << std::endl;
}

}  // namespace engine
