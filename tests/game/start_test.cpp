// Start-up played through the headless game: the device class log, the design resolution
// chosen by the window's shape, the tall-screen layout, the run flags reset at every launch,
// the globals, and the main loop pausing in the background. Then the program's own edges: its
// usage, the settings a run leaves behind, and the inputs it refuses.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/game/GameRun.h"
#include "tests/game/Program.h"

using namespace gamerun;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

struct DeviceCase {
    const char* window;
    const char* deviceLine;
    const char* sizeLine;
};

class DeviceClassTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceClassTest, LogsTheClassAndSizeThenTallScreenForAll) {
    const DeviceCase& c = GetParam();
    RunResult run = runGame("dump\n", {"--window", c.window});
    ASSERT_EQ(run.exitCode, 0);
    // The event line writes the text's line break as "\n".
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0],
              std::string("[0.000] log: Device : ") + c.deviceLine + " \\n" + c.sizeLine);
    EXPECT_EQ(run.lines[1], "[0.000] log: Iphone True");
    EXPECT_TRUE(fieldOf(fieldOf(run.lastDump(), "globals"), "isIphone5").boolean());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, DeviceClassTest,
    ::testing::Values(
        DeviceCase{"1136x640", "IPHONE 5 or 5s", "WinSize :-> Width : 1136.00 || Height : 640.00"},
        DeviceCase{"640x1136", "IPHONE 5 or 5s", "WinSize :-> Width : 640.00 || Height : 1136.00"},
        DeviceCase{"1920x1080", "IPAD", "WinSize :-> Width : 1920.00 || Height : 1080.00"},
        DeviceCase{"2048x1536", "I PAD AIR or RETINA",
                   "WinSize :-> Width : 2048.00 || Height : 1536.00"},
        DeviceCase{"640x960", "IPHONE 4", "WinSize :-> Width : 640.00 || Height : 960.00"},
        DeviceCase{"1334x750", "IPHONE 6", "WinSize :-> Width : 1334.00 || Height : 750.00"},
        DeviceCase{"1242x2208", "IPHONE 6+", "WinSize :-> Width : 1242.00 || Height : 2208.00"},
        DeviceCase{"768x1024", "IPAD", "WinSize :-> Width : 768.00 || Height : 1024.00"}));

struct ShapeCase {
    const char* window;
    double designWidth, designHeight;
    bool landscape;
};

class WindowShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(WindowShapeTest, DesignResolutionAndTallScreenAxisFollowTheShape) {
    const ShapeCase& c = GetParam();
    RunResult run = runGame("wait 1\ndump\n", {"--window", c.window});
    ASSERT_EQ(run.exitCode, 0);
    const Json& dump = run.lastDump();
    EXPECT_EQ(fieldOf(dump, "design")[0].number(), c.designWidth);
    EXPECT_EQ(fieldOf(dump, "design")[1].number(), c.designHeight);

    ASSERT_NE(findLayer(dump, "SplashActivity"), nullptr);
    const Json* layer = findNode(fieldOf(dump, "root"), "SplashActivity");
    const Json* splash = findNode(fieldOf(dump, "root"), "splash");
    ASSERT_TRUE(layer && splash);
    EXPECT_EQ(fieldOf(*splash, "texture").string(), "Splash.png");
    EXPECT_EQ(fieldOf(*splash, "x").number(), c.designWidth / 2);
    EXPECT_EQ(fieldOf(*splash, "y").number(), c.designHeight / 2);
    const char* longAxis = c.landscape ? "sx" : "sy";
    const char* shortAxis = c.landscape ? "sy" : "sx";
    EXPECT_NEAR((*layer)[longAxis].number(), 0.8, 1e-6);
    EXPECT_EQ((*layer)[shortAxis].number(), 1);
    EXPECT_NEAR((*splash)[longAxis].number(), 1.25, 1e-6);
    EXPECT_EQ((*splash)[shortAxis].number(), 1);
    // The splash has no _screenOffset.
    EXPECT_EQ(fieldOf(*findLayer(dump, "SplashActivity"), "members").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowShapeTest,
                         ::testing::Values(ShapeCase{"1024x768", 1024, 768, true},
                                           ShapeCase{"1136x640", 1024, 768, true},
                                           ShapeCase{"1024x1024", 768, 1024, false},
                                           ShapeCase{"768x1024", 768, 1024, false}));

TEST(Start, LaunchWritesTheRunFlagsFalseAndTheGlobalsStartAsSet) {
    const TempDir dir("start");
    const std::string settings = dir.file("settings.txt");
    std::ofstream(settings) << "# booboo-clinic settings 1\nLevel2=true\nLevel3=true\n"
                               "View Scale=true\n";
    RunResult run = runGame("dump\n", {"--settings", settings});
    ASSERT_EQ(run.exitCode, 0);
    const Json& dump = run.lastDump();
    for (const char* key : {"Level2", "Level3", "View Scale"}) {
        EXPECT_TRUE(fieldOf(dump, "settings").has(key)) << key;
        EXPECT_FALSE(fieldOf(dump, "settings")[key].boolean()) << key;
    }
    EXPECT_EQ(fieldOf(fieldOf(dump, "globals"), "SelectedLeg").number(), 4);
    EXPECT_EQ(fieldOf(fieldOf(dump, "globals"), "SelectedBandage").number(), 0);
    EXPECT_TRUE(fieldOf(fieldOf(dump, "globals"), "music").boolean());
    EXPECT_EQ(run.timeOf("scene: SplashActivity direct"), 0);
}

TEST(Start, BackgroundPausesTheMainLoopAndForegroundResumesIt) {
    RunResult run = runGame("wait 1\nbackground\nwait 3\nforeground\nwait 1.5\ndump\n");
    ASSERT_EQ(run.exitCode, 0);
    // The splash's 2.0 s count stood still for the 3 s in the background.
    EXPECT_DOUBLE_EQ(run.timeOf("scene: MainScreen fade 0.2"), 5.0);
    EXPECT_DOUBLE_EQ(run.timeOf("music: MUSIC.mp3"), 5.2);
}

// ---- the program's edges

// The options of the manual's table, e.g. "--window".
std::vector<std::string> documentedOptions() {
    std::ifstream in(fs::path(BOOBOO_SCRIPTS).parent_path().parent_path() / "docs" /
                     "automation.md");
    std::vector<std::string> options;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("| `--")) {
            options.push_back(line.substr(3, line.find_first_of(" `", 3) - 3));
        }
    }
    return options;
}

// The window never opens: there is no display to open it on.
TEST(CommandLine, HelpPrintsTheUsageOnStandardOutputAndEndsWithStatusZero) {
    std::vector<std::string> options = documentedOptions();
    ASSERT_GE(options.size(), 7u);
    options.insert(options.end(), {"--headless", "--script", "--help"});
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"--headless", "--help"},
                                                 {"--seed", "3", "--help"}}) {
        Program program(args, {"DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_EQ(program.finish(), 0) << args[0];
        const std::string& usage = program.output();
        EXPECT_TRUE(usage.starts_with("usage: booboo ")) << usage;
        for (const std::string& option : options) EXPECT_THAT(usage, HasSubstr(option));
        EXPECT_EQ(program.errors(), std::vector<std::string>{}) << args[0];
    }
}

// A run without --settings keeps them in memory: a run killed at any moment leaves nothing in
// the temporary folder, and the dump shows the settings as a file would hold them.
TEST(Start, AKilledRunLeavesNothingInTheTemporaryFolder) {
    const TempDir temporary("tmpdir");
    Program game({"--headless", "--script", "-"}, {"TMPDIR=" + temporary.path()});
    game.send("wait 3\ndump\n");
    std::string line;
    while (!(line = game.readLine()).empty() && !line.starts_with('{')) {
    }
    const Json dump = Json::parse(line);
    EXPECT_EQ(fieldOf(dump, "settings").size(), 3u) << line.substr(0, 300);
    for (const char* key : {"Level2", "Level3", "View Scale"}) {
        EXPECT_EQ(fieldOf(dump, "settings")[key].kind(), Json::Kind::Bool) << key;
        EXPECT_FALSE(fieldOf(dump, "settings")[key].boolean()) << key;
    }
    game.kill();  // mid-script: it waits for its next line
    EXPECT_EQ(game.finish(), -SIGKILL);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary.path())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

struct RefusedInput {
    const char* name;
    std::string script;  // @DIR@ stands for a folder of the test's own
    bool scriptIsTheFolder;
    std::string error;  // the one line on standard error
};

void PrintTo(const RefusedInput& c, std::ostream* out) {
    *out << c.name;
}

class RefusedInputTest : public ::testing::TestWithParam<RefusedInput> {};

// Each ends the run with status 2 and one line saying what is wrong, before any dump.
TEST_P(RefusedInputTest, EndsWithStatusTwoAndOneLine) {
    const RefusedInput& c = GetParam();
    const TempDir dir("refused");
    auto withDir = [&](std::string text) {
        for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) {
            text.replace(at, 5, dir.path());
        }
        return text;
    };
    const std::string scriptFile = dir.file("run.script");
    std::ofstream(scriptFile) << withDir(c.script);
    Program game({"--headless", "--script", c.scriptIsTheFolder ? dir.path() : scriptFile});
    EXPECT_EQ(game.finish(), 2);
    EXPECT_EQ(game.errors(), std::vector<std::string>{withDir(c.error)});
    EXPECT_EQ(game.output().find('{'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInputTest,
    ::testing::Values(
        RefusedInput{"ScriptIsAFolder", "", true,
                     "booboo: --script: '@DIR@' is a folder, not a script file"},
        RefusedInput{"ScreenshotIntoAMissingFolder", "wait 1\nscreenshot @DIR@/no/shot.png\ndump\n",
                     false, "script:2: cannot write '@DIR@/no/shot.png'"},
        RefusedInput{"ScreenshotOntoAFolder", "wait 1\nscreenshot @DIR@\ndump\n", false,
                     "script:2: cannot write '@DIR@'"},
        RefusedInput{"DumpIntoAMissingFolder", "wait 1\ndump @DIR@/no/state.json\ndump\n", false,
                     "script:2: cannot write '@DIR@/no/state.json'"},
        RefusedInput{
            "HugeLine", "tap " + std::string(10'000'000, 'x') + "\ndump\n", false,
            "script:1: tap: expected a point X,Y or @NAME, got '" + std::string(60, 'x') + "...'"},
        RefusedInput{"WaitPastTheLongest", "wait 600.5\ndump\n", false,
                     "script:1: wait: expected at most 600 seconds, got '600.5'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The longest wait and frame count at the highest frame rate: accepted, and the clock exact.
TEST(Start, TheLongestWaitAndFrameCountRunToTheirEnd) {
    RunResult run = runGame("wait 600\nframes 600000\ndump\n", {"--fps", "1000"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(fieldOf(run.lastDump(), "time").number(), 1200);
    EXPECT_EQ(fieldOf(run.lastDump(), "frame").number(), 1200000);
}

}  // namespace
