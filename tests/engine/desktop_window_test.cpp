// The desktop window on SDL's offscreen driver (a GL ES context through EGL, no display
// needed): what the window asks the driver for whatever was asked before it, and the window's
// side of --record: the header with the drawable's size, the trips to the background, a resize
// noted and warned about once, the end by the window or by the game, a disk that fills up.
#include <GLES2/gl2.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/platform/SessionRecorder.h"
#include "engine/platform/sdl/DesktopRecording.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "tests/support/FreshRuntime.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 120, kHeight = 200;

class DesktopWindowTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        savedDriver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        events().setSink([this](const std::string& line) {
            if (line.find("] warning: ") != std::string::npos) {
                warnings.push_back(line.substr(line.find("warning: ")));
            }
        });
        scratch_.emplace("desktop");
        folder_ = scratch_->path();
    }
    void TearDown() override {
        scratch_.reset();
        savedDriver_ ? ::setenv("SDL_VIDEODRIVER", savedDriver_->c_str(), 1)
                     : ::unsetenv("SDL_VIDEODRIVER");
        FreshRuntime::TearDown();
    }

    std::unique_ptr<SdlWindow> window() {
        std::string error;
        auto made = SdlWindow::create(kWidth, kHeight, GLContextAttrs{}, "test", &error);
        EXPECT_NE(made, nullptr) << error;
        return made;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The script after its header.
    static std::string body(const std::string& script) {
        size_t at = 0;
        while (at < script.size() && script[at] == '#') at = script.find('\n', at) + 1;
        return script.substr(at);
    }
    // A recording of the window's session into `file`, started.
    std::unique_ptr<DesktopRecording> record(SdlWindow& window, const fs::path& file,
                                             const RunOptions& options = {}) {
        std::string error;
        auto recording = DesktopRecording::open(file, error);
        EXPECT_NE(recording, nullptr) << error;
        if (recording) recording->start(options, window, "booboo");
        return recording;
    }
    // What `body` writes to std::cerr.
    static std::string errorsOf(const std::function<void()>& body) {
        std::ostringstream errors;
        auto* saved = std::cerr.rdbuf(errors.rdbuf());
        body();
        std::cerr.rdbuf(saved);
        return errors.str();
    }

    std::optional<testsupport::ScratchFolder> scratch_;
    fs::path folder_;
    std::vector<std::string> warnings;

  private:
    std::optional<std::string> savedDriver_;
};

// Another window of the process may have asked for desktop GL 3.1; the game's window still
// gets an OpenGL ES 2 context, at the size asked for. (This driver neither reports the double
// buffer nor lets a window stop being resizable.)
TEST_F(DesktopWindowTest, TheWindowAsksForADoubleBufferedGlEs2Context) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    {
        auto made = window();
        ASSERT_NE(made, nullptr);
        int value = -1;
        EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &value), 0);
        EXPECT_EQ(value, SDL_GL_CONTEXT_PROFILE_ES);
        EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &value), 0);
        EXPECT_EQ(value, 2);
        EXPECT_EQ(SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &value), 0);
        EXPECT_EQ(value, 0);
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;
        // The game's colour, depth and stencil bits, as the driver has them.
        EXPECT_EQ(made->attrs().depth, 24);
        EXPECT_EQ(made->attrs().stencil, 8);
        for (auto [attribute, bits] : {std::pair{SDL_GL_RED_SIZE, 8},
                                       {SDL_GL_GREEN_SIZE, 8},
                                       {SDL_GL_BLUE_SIZE, 8},
                                       {SDL_GL_DEPTH_SIZE, 24},
                                       {SDL_GL_STENCIL_SIZE, 8}}) {
            EXPECT_EQ(SDL_GL_GetAttribute(attribute, &value), 0);
            EXPECT_EQ(value, bits) << attribute;
        }
        int w = 0, h = 0;
        made->drawableSize(w, h);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        made->windowSize(w, h);
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DesktopWindowTest, ARecordingTakesDownTheWindowsSession) {
    auto made = window();
    ASSERT_NE(made, nullptr);
    const fs::path file = folder_ / "session.script";
    RunOptions options;
    options.windowWidth = 999;  // the drawable's size is what counts
    auto recording = record(*made, file, options);
    ASSERT_NE(recording, nullptr);
    EXPECT_NE(read(file).find("--window 120x200 "), std::string::npos) << read(file);

    engine().dispatcher().queueKey(KeyCode::Back);
    engine().stepFrame(1.0 / 60);
    recording->frameRan();
    recording->background();
    recording->foreground();
    engine().stepFrame(1.0 / 60);
    recording->frameRan();
    recording->resized(kWidth, kHeight);  // the size it had: nothing to say
    EXPECT_TRUE(warnings.empty());
    recording->resized(kWidth, 300);
    recording->resized(150, kHeight);
    engine().stepFrame(1.0 / 60);
    std::ostringstream dump;
    EXPECT_TRUE(recording->windowClosed(dump));
    EXPECT_EQ(body(read(file)),
              "key back\nframes 1\nbackground\nforeground\nframes 1\n"
              "# the window became 120x300 pixels here; the replay keeps its first size\n"
              "# the window became 150x200 pixels here; the replay keeps its first size\n"
              "frames 1\ndump\nquit\n");
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "warning: record: the window was resized; the replay keeps its "
                            "first size"});
    EXPECT_FALSE(dump.str().empty());
}

// The game ending the application: its frame is the script's last, and nothing on standard
// error while every line was written.
TEST_F(DesktopWindowTest, AnEndByTheGameEndsTheScriptQuietly) {
    auto made = window();
    ASSERT_NE(made, nullptr);
    const fs::path file = folder_ / "session.script";
    auto recording = record(*made, file);
    ASSERT_NE(recording, nullptr);
    engine().stepFrame(1.0 / 60);
    EXPECT_EQ(errorsOf([&] { recording->gameEnded(); }), "");
    EXPECT_EQ(body(read(file)), "frames 1\n# the game ended the application in the frame above\n");
    EXPECT_TRUE(warnings.empty());
}

// A full disk: one warning while the session goes on, and each end says the script is
// incomplete.
TEST_F(DesktopWindowTest, ARecordingOntoAFullDiskSaysItIsIncomplete) {
    const fs::path disk = scratch_->fullDisk();
    ASSERT_FALSE(disk.empty()) << "mounting a tmpfs needs root, as CI runs";
    auto made = window();
    ASSERT_NE(made, nullptr);
    for (bool byTheGame : {false, true}) {
        SCOPED_TRACE(byTheGame ? "ended by the game" : "the window closed");
        warnings.clear();
        const fs::path file = disk / "session.script";
        auto recording = record(*made, file);
        ASSERT_NE(recording, nullptr);
        for (int i = 0; i < 3; ++i) {
            engine().stepFrame(1.0 / 60);
            recording->background();
            recording->foreground();
        }
        const std::string why = "No space left on device";
        EXPECT_EQ(warnings, std::vector<std::string>{"warning: record: cannot write '" +
                                                     file.string() + "' (" + why +
                                                     "); the recording is incomplete from here "
                                                     "on"});
        const std::string incomplete = "the recording '" + file.string() +
                                       "' is incomplete: it could not be written to its end (" +
                                       why + ")";
        EXPECT_EQ(recording->incomplete(), incomplete);
        if (byTheGame) {
            EXPECT_EQ(errorsOf([&] { recording->gameEnded(); }),
                      "booboo: --record: " + incomplete + "\n");
        } else {
            std::ostringstream dump;
            EXPECT_FALSE(recording->windowClosed(dump));
        }
        recording.reset();
        fs::remove(file);
    }
}

TEST_F(DesktopWindowTest, ARecordingThatCannotBeWrittenIsRefusedAndOneNotMadeGoes) {
    for (const fs::path& file : {folder_, folder_ / "absent" / "session.script"}) {
        std::string error;
        EXPECT_EQ(DesktopRecording::open(file, error), nullptr);
        EXPECT_EQ(error, "--record: cannot write '" + file.string() + "'");
    }
    std::string error;
    const fs::path file = folder_ / "session.script";
    auto recording = DesktopRecording::open(file, error);
    ASSERT_NE(recording, nullptr);
    EXPECT_TRUE(fs::exists(file));
    recording->discard();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_directory(folder_));
}

}  // namespace
}  // namespace engine
