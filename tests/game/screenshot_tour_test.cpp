// A tour of every phase of the game, played for real, leaving a screenshot of each in the folder
// named by BOOBOO_SCREENS_DIR (tools/screenshots.sh sets it and makes the contact sheet). Without
// that variable the tour is skipped: the pictures are for people to look at, not for CI. With
// BOOBOO_SCREENS_DUMPS set too, the state at each picture goes there as FILE.json, to name nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::findLayer;
using gamerun::findNode;
using gamerun::Json;
using treatmentbot::TreatmentBot;

namespace fs = std::filesystem;

std::string screensDir() {
    const char* dir = std::getenv("BOOBOO_SCREENS_DIR");
    return dir ? dir : "";
}

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", x, y);
    return text;
}

// The bot's moments that are worth a picture, and the picture's name after "fingerN-".
const std::map<std::string, std::string> kShotOfMoment = {
    {"washing", "washing"},          {"next", "next"},
    {"stage0", "stage00"},           {"stage0-tool", "stage00-tool"},
    {"stage3", "stage03"},           {"stage3-tool", "stage03-tool"},
    {"stage6", "stage06"},           {"stage6-tool", "stage06-tool"},
    {"stage9-tool", "stage09-tool"}, {"chooser", "stage09"},
};

TEST(ScreenshotTour, Menus) {
    const std::string dir = screensDir();
    if (dir.empty()) GTEST_SKIP() << "BOOBOO_SCREENS_DIR is not set";
    fs::create_directories(dir);
    const gamerun::RunResult run = gamerun::runGame("wait 1.0\nscreenshot " + dir +
                                                    "/splash.png\n"
                                                    "wait 3.0\nscreenshot " +
                                                    dir +
                                                    "/main-screen.png\n"
                                                    "wait 3.2\ntap @playButton\nwait 3.0\n"
                                                    "screenshot " +
                                                    dir + "/level-screen.png\ndump\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lastDump()["layers"][0]["class"].string(), "LevelScreen");
    for (const char* name : {"splash", "main-screen", "level-screen"}) {
        EXPECT_TRUE(fs::exists(dir + "/" + name + ".png")) << name;
    }
}

// One finger from the level screen to the balloon game, a picture at each phase.
class FingerTour {
  public:
    FingerTour(int finger, std::string dir) : finger_(finger), dir_(std::move(dir)), bot_(finger) {}

    void play() {
        bot_.onMoment = [this](const std::string& moment) {
            if (auto it = kShotOfMoment.find(moment); it != kShotOfMoment.end()) shoot(it->second);
        };
        const treatmentbot::Measured m = bot_.playToPaintPopup();
        for (const auto& failure : m.failures) ADD_FAILURE() << failure;
        ASSERT_TRUE(m.paintPopupOpened);
        paintCutAndPop();
        EXPECT_EQ(bot_.game().finish(), 0);
        EXPECT_EQ(taken_.size(), kShotOfMoment.size() + 4);
        for (const auto& shot : taken_) EXPECT_TRUE(fs::exists(file(shot))) << file(shot);
    }

  private:
    std::string file(const std::string& shot) const {
        return dir_ + "/finger" + std::to_string(finger_) + "-" + shot + ".png";
    }
    void shoot(const std::string& shot) {
        bot_.game().send("screenshot " + file(shot));
        if (const char* dumps = std::getenv("BOOBOO_SCREENS_DUMPS")) {
            bot_.game().send("dump " + std::string(dumps) + "/finger" + std::to_string(finger_) +
                             "-" + shot + ".json");
        }
        taken_.push_back(shot);
    }
    void stroke(double fromX, double toX, double y, const char* seconds) {
        bot_.game().send("drag " + point(fromX, y) + " " + point(toX, y) + " " + seconds);
    }

    void paintCutAndPop() {
        auto& game = bot_.game();
        game.send("wait 2.1");  // the mask is laid at 1.0 s, touches count from 2.0 s
        shoot("stage12");
        const Json open = game.dump();
        const Json* pato = findNode(open["root"], "colorPato");
        ASSERT_NE(pato, nullptr);
        const Json& s = (*pato)["screen"];
        const double x = s[0].number(), y = s[1].number(), w = s[2].number(), h = s[3].number();

        // Two strokes of two colours across the picture, the eraser over the end of the first.
        game.send("tap @pencils[2]");
        stroke(x - 40, x + w + 40, y + h * 0.4, "0.5");
        game.send("tap @pencils[7]");
        stroke(x - 40, x + w + 40, y + h * 0.65, "0.5");
        game.send("tap @toolButtons[1]");
        stroke(x + w * 0.7, x + w + 40, y + h * 0.4, "0.3");
        game.send("frames 1");
        shoot("painted");

        game.send("drag @toolButtons[3] " + point(x + w / 2, y - 30) + " 0.5");
        game.send("wait 0.3");
        shoot("cut");
        EXPECT_NE(findNode(game.dump()["root"], "scissors"), nullptr) << "the cut did not start";

        game.send("wait 1.5");
        EXPECT_NE(findLayer(game.dump(), "BallonPop"), nullptr);
        game.send("wait 4.0");  // balloons in the air
        shoot("balloons");
        EXPECT_NE(findLayer(game.dump(), "BallonPop"), nullptr);
    }

    int finger_;
    std::string dir_;
    TreatmentBot bot_;
    std::vector<std::string> taken_;
};

void tourFinger(int finger) {
    const std::string dir = screensDir();
    if (dir.empty()) GTEST_SKIP() << "BOOBOO_SCREENS_DIR is not set";
    fs::create_directories(dir);
    FingerTour(finger, dir).play();
}

TEST(ScreenshotTour, Finger1) {
    tourFinger(1);
}
TEST(ScreenshotTour, Finger2) {
    tourFinger(2);
}
TEST(ScreenshotTour, Finger3) {
    tourFinger(3);
}
TEST(ScreenshotTour, Finger4) {
    tourFinger(4);
}

}  // namespace
