// A tour of every phase of the game, played for real in a 600 x 1000 window (the shape the
// pictures are drawn for), each phase's screenshot held against its reference picture in
// tests/game/references/ (reduced 4 times; see PictureCompare.h). A picture that differs leaves
// the full screenshot and a map of the differing pixels in the build's screenshot-failures/.
// BOOBOO_SCREENS_DIR keeps the screenshots in that folder (tools/screenshots.sh sets it for
// docs/screens/); BOOBOO_UPDATE_REFERENCES=1 writes them as the new references instead of
// comparing (tools/screenshots.sh --update). With BOOBOO_SCREENS_DUMPS set too, the state at
// each picture goes there as FILE.json, to name nodes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/PictureCompare.h"
#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::findLayer;
using gamerun::findNode;
using gamerun::Json;
using treatmentbot::TreatmentBot;

namespace fs = std::filesystem;

const std::vector<std::string> kWindow = {"--window", "600x1000"};
constexpr int kReduction = 4;
// Rendering is deterministic on one machine; the tolerance absorbs a rasterizer's rounding
// elsewhere, while a picture moved by a few units or swapped for another changes far more.
constexpr int kChannelTolerance = 24;
constexpr double kMostPixelsOff = 0.001;

// Where the screenshots go: BOOBOO_SCREENS_DIR, or a folder of the test's own.
class ShotFolder {
  public:
    ShotFolder() {
        if (const char* dir = std::getenv("BOOBOO_SCREENS_DIR")) {
            path_ = dir;
            fs::create_directories(path_);
        } else {
            temp_ = std::make_unique<gamerun::TempDir>("tour");
            path_ = temp_->path();
        }
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& shot) const { return path_ + "/" + shot + ".png"; }

  private:
    std::unique_ptr<gamerun::TempDir> temp_;
    std::string path_;
};

void failWithPictures(const std::string& shot, const picturecompare::Picture& actual,
                      const picturecompare::Difference& d, const std::string& why) {
    const std::string dir = BOOBOO_FAILED_SHOTS;
    fs::create_directories(dir);
    picturecompare::savePng(dir + "/" + shot + ".actual.png", actual);
    if (d.sameSize) picturecompare::savePng(dir + "/" + shot + ".diff.png", d.map);
    ADD_FAILURE() << shot << ": " << why
                  << "; the screenshot and a map of the differing pixels are in " << dir
                  << " (tools/screenshots.sh --update makes new references when the art "
                  << "changed on purpose)";
}

// Holds one screenshot, once written, against its reference (or makes it the reference).
void checkShot(const ShotFolder& folder, const std::string& shot) {
    const auto taken = picturecompare::loadPng(folder.file(shot));
    ASSERT_TRUE(taken) << "no screenshot " << folder.file(shot);
    const picturecompare::Picture actual = picturecompare::reduce(*taken, kReduction);
    const std::string referenceFile = std::string(BOOBOO_REFERENCES) + "/" + shot + ".png";
    if (std::getenv("BOOBOO_UPDATE_REFERENCES")) {
        fs::create_directories(BOOBOO_REFERENCES);
        EXPECT_TRUE(picturecompare::savePng(referenceFile, actual)) << referenceFile;
        return;
    }
    const auto reference = picturecompare::loadPng(referenceFile);
    if (!reference) {
        failWithPictures(shot, *taken, {}, "no reference picture " + referenceFile);
        return;
    }
    const picturecompare::Difference d =
        picturecompare::compare(actual, *reference, kChannelTolerance);
    char text[160];
    std::snprintf(text, sizeof text,
                  "worst channel difference %d, %.3f%% of the pixels off by more than %d", d.worst,
                  d.fraction * 100, kChannelTolerance);
    if (!d.sameSize) {
        failWithPictures(shot, *taken, d, "not the reference's size");
    } else if (d.fraction > kMostPixelsOff) {
        failWithPictures(shot, *taken, d, text);
    } else {
        ::testing::Test::RecordProperty(shot, text);
    }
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
    const ShotFolder folder;
    const gamerun::RunResult run = gamerun::runGame(
        "wait 1.0\nscreenshot " + folder.file("splash") + "\nwait 3.0\nscreenshot " +
            folder.file("main-screen") + "\nwait 3.2\ntap @playButton\nwait 3.0\nscreenshot " +
            folder.file("level-screen") + "\ndump\n",
        kWindow);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lastDump()["layers"][0]["class"].string(), "LevelScreen");
    for (const char* shot : {"splash", "main-screen", "level-screen"}) checkShot(folder, shot);
}

// One finger from the level screen to the balloon game, a picture at each phase.
class FingerTour {
  public:
    explicit FingerTour(int finger) : finger_(finger), bot_(finger, kWindow) {}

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
        for (const auto& shot : taken_) checkShot(folder_, shot);
    }

  private:
    void shoot(const std::string& moment) {
        const std::string shot = "finger" + std::to_string(finger_) + "-" + moment;
        bot_.game().send("screenshot " + folder_.file(shot));
        if (const char* dumps = std::getenv("BOOBOO_SCREENS_DUMPS")) {
            bot_.game().send("dump " + std::string(dumps) + "/" + shot + ".json");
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
    ShotFolder folder_;
    TreatmentBot bot_;
    std::vector<std::string> taken_;
};

void tourFinger(int finger) {
    FingerTour(finger).play();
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
