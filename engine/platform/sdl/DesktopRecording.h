// The window's side of --record: the script file opened before the window, the recorder fed
// with every event the dispatcher is given and with the trips to the background, and at the
// end the final dump on standard output, as a headless `dump` prints it, so the window's
// output and its replay's can be compared line for line.
// Depends on the session recorder, the dump and SDL (for the window's sizes).
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "engine/automation/CommandLine.h"
#include "engine/platform/SessionRecorder.h"

namespace engine {

class SdlWindow;

class DesktopRecording {
  public:
    // Null, with `error` saying why, when the file cannot be written.
    static std::unique_ptr<DesktopRecording> open(const std::filesystem::path& file,
                                                  std::string& error);
    DesktopRecording(const DesktopRecording&) = delete;
    DesktopRecording& operator=(const DesktopRecording&) = delete;

    // Fixes the window's size, writes the header with the drawable's size and starts taking
    // down every event queued from now on.
    void start(const RunOptions& options, SdlWindow& window, const std::string& program);
    // After each frame: a second's frames are written as soon as they have run.
    void frameRan();
    void background();
    void foreground();
    // The replay keeps the first size; a change is noted in the script and warned about once.
    void resized(int pixelWidth, int pixelHeight);
    // The window closed: the script ends with dump and quit, and the dump goes to `out`. False
    // when some of the script could not be written (a full disk): incomplete() says so.
    bool windowClosed(std::ostream& out);
    // The game ended the application in the current frame; a script that could not be written
    // to its end is said on standard error.
    void gameEnded();
    // No session after all (the window could not be made): the empty file goes.
    void discard();
    // The line for a recording that lost some of its lines.
    std::string incomplete() const;

  private:
    explicit DesktopRecording(const std::filesystem::path& file) : name_(file.string()) {}
    // After every write: the first that failed is one warning, while the session goes on.
    void checkWrites();

    std::string name_;
    std::string program_;
    std::ofstream file_;
    std::unique_ptr<LiveRecorder> recorder_;
    int width_ = 0, height_ = 0;
    bool resizeWarned_ = false;
    std::string writeFailure_;  // why the first write that failed did, or empty
};

}  // namespace engine
