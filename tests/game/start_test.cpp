// Start-up played through the headless game: the device class log, the design resolution
// chosen by the window's shape, the tall-screen layout, the run flags reset at every launch,
// the globals, and the main loop pausing in the background.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/game/GameRun.h"

using namespace gamerun;

namespace {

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
    EXPECT_TRUE(run.lastDump()["globals"]["isIphone5"].boolean());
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
    EXPECT_EQ(dump["design"][0].number(), c.designWidth);
    EXPECT_EQ(dump["design"][1].number(), c.designHeight);

    ASSERT_NE(findLayer(dump, "SplashActivity"), nullptr);
    const Json* layer = findNode(dump["root"], "SplashActivity");
    const Json* splash = findNode(dump["root"], "splash");
    ASSERT_TRUE(layer && splash);
    EXPECT_EQ((*splash)["texture"].string(), "Splash.png");
    EXPECT_EQ((*splash)["x"].number(), c.designWidth / 2);
    EXPECT_EQ((*splash)["y"].number(), c.designHeight / 2);
    const char* longAxis = c.landscape ? "sx" : "sy";
    const char* shortAxis = c.landscape ? "sy" : "sx";
    EXPECT_NEAR((*layer)[longAxis].number(), 0.8, 1e-6);
    EXPECT_EQ((*layer)[shortAxis].number(), 1);
    EXPECT_NEAR((*splash)[longAxis].number(), 1.25, 1e-6);
    EXPECT_EQ((*splash)[shortAxis].number(), 1);
    // The splash has no _screenOffset.
    EXPECT_EQ((*findLayer(dump, "SplashActivity"))["members"].size(), 0u);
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
        EXPECT_TRUE(dump["settings"].has(key)) << key;
        EXPECT_FALSE(dump["settings"][key].boolean()) << key;
    }
    EXPECT_EQ(dump["globals"]["SelectedLeg"].number(), 4);
    EXPECT_EQ(dump["globals"]["SelectedBandage"].number(), 0);
    EXPECT_TRUE(dump["globals"]["music"].boolean());
    EXPECT_EQ(run.timeOf("scene: SplashActivity direct"), 0);
}

TEST(Start, BackgroundPausesTheMainLoopAndForegroundResumesIt) {
    RunResult run = runGame("wait 1\nbackground\nwait 3\nforeground\nwait 1.5\ndump\n");
    ASSERT_EQ(run.exitCode, 0);
    // The splash's 2.0 s count stood still for the 3 s in the background.
    EXPECT_DOUBLE_EQ(run.timeOf("scene: MainScreen fade 0.2"), 5.0);
    EXPECT_DOUBLE_EQ(run.timeOf("music: MUSIC.mp3"), 5.2);
}

}  // namespace
