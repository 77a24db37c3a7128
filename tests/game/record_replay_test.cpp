// Record and replay end to end: the game in a real window under a virtual X server, played with
// real mouse and key input, records its session; the headless run its header names replays it
// and must print the very lines the window printed, the final dump included.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace {

using gamerun::GameProcess;
using gamerun::Launch;
using gamerun::TempDir;

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string textOf(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The options between "--headless" and "--script" in the header's replay command.
// A dump line without its "renderer" object (one level of braces, no strings with braces).
std::string withoutRendererFigures(std::string line) {
    const std::string key = "\"renderer\": {";
    size_t start = line.find(key);
    if (start == std::string::npos) return line;
    size_t end = line.find('}', start);
    if (end == std::string::npos) return line;
    end = line.compare(end + 1, 2, ", ") == 0 ? end + 3 : end + 1;
    return line.erase(start, end - start);
}

std::vector<std::string> replayOptions(const std::vector<std::string>& script) {
    for (const std::string& line : script) {
        size_t from = line.find(" --headless ");
        size_t to = line.find(" --script ");
        if (line.starts_with('#') && from != std::string::npos && to != std::string::npos) {
            std::istringstream words(line.substr(from + 12, to - from - 12));
            std::vector<std::string> options;
            for (std::string word; words >> word;) options.push_back(word);
            return options;
        }
    }
    return {};
}

TEST(RecordReplay, AWindowSessionWithRealInputReplaysHeadlessToTheSameLinesAndDump) {
    ASSERT_TRUE(installed("xvfb-run") && installed("xdotool"))
        << "needs xvfb-run and xdotool (tools/setup.sh installs them)";
    TempDir dir("record");
    std::string command = "timeout 240 xvfb-run -a -s '-screen 0 640x1100x24' bash '" BOOBOO_SCRIPTS
                          "/record/play-in-window.sh' '" BOOBOO_BINARY "' '" +
                          dir.path() + "' > '" + dir.file("driver.log") + "' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << textOf(dir.file("driver.log")) << textOf(dir.file("window.err"));

    std::vector<std::string> script = linesOf(dir.file("session.script"));
    std::vector<std::string> window = linesOf(dir.file("window.out"));
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(window.back().starts_with('{')) << "the window's final dump is missing";
    // It went where the driver took it: through the menus into a treatment, with drags and keys.
    const std::string played = textOf(dir.file("window.out"));
    for (const char* line : {"scene: LevelScreen", "scene: PlayArea", "sound-loop: shower.mp3",
                             "You pressed back button"}) {
        EXPECT_NE(played.find(line), std::string::npos) << line;
    }
    const std::string recorded = textOf(dir.file("session.script"));
    for (const char* line : {"\ndown ", "\nmove ", "\nup ", "\nkey back\n", "\ndump\nquit\n"}) {
        EXPECT_NE(recorded.find(line), std::string::npos) << line;
    }

    std::vector<std::string> options = replayOptions(script);
    EXPECT_EQ(options,
              (std::vector<std::string>{"--window", "576x1024", "--seed", "1", "--fps", "60"}));
    GameProcess replay(
        Launch{.args = options, .script = dir.file("session.script"), .keepDumpLines = true});
    EXPECT_EQ(replay.finish(), 0) << replay.errors();
    // The renderer's figures describe the last frame drawn: every frame in the window, only
    // screenshots headless. Everything else must match byte for byte.
    std::vector<std::string> replayed = replay.output();
    for (auto* lines : {&replayed, &window}) {
        for (std::string& line : *lines) line = withoutRendererFigures(line);
    }
    EXPECT_EQ(replayed, window);
}

}  // namespace
