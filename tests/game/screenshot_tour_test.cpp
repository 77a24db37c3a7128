// A tour of every phase of the game, played for real in a 600 x 1000 window (the shape the
// pictures are drawn for), each phase's screenshot held against its reference picture in
// tests/game/references/ (reduced 4 times; see PictureCompare.h), pixel for pixel. A picture that
// differs leaves the full screenshot and a map of the differing pixels in the build's
// screenshot-failures/. BOOBOO_SCREENS_DIR keeps the screenshots in that folder
// (tools/screenshots.sh sets it for docs/screens/); BOOBOO_UPDATE_REFERENCES=1 writes them as the
// new references instead of comparing (tools/screenshots.sh --update). With BOOBOO_SCREENS_DUMPS
// set too, the state at each picture goes there as FILE.json, to name nodes.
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
#include "tests/game/PhaseTour.h"
#include "tests/game/PictureCompare.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kWindow = {"--window", "600x1000"};
constexpr int kReduction = 4;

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
    const picturecompare::Difference d = picturecompare::compare(actual, *reference);
    char text[160];
    std::snprintf(text, sizeof text, "worst channel difference %d, %.3f%% of the pixels differ",
                  d.worst, d.fraction * 100);
    if (!d.sameSize) {
        failWithPictures(shot, *taken, d, "not the reference's size");
    } else if (!d.same()) {
        failWithPictures(shot, *taken, d, text);
    }
}

// The bot's moments that are worth a picture, and the picture's name after "fingerN-".
const std::map<std::string, std::string> kShotOfMoment = {
    {"washing", "washing"},
    {"next", "next"},
    {"stage0", "stage00"},
    {"stage0-tool", "stage00-tool"},
    {"stage3", "stage03"},
    {"stage3-tool", "stage03-tool"},
    {"stage6", "stage06"},
    {"stage6-tool", "stage06-tool"},
    {"stage9-tool", "stage09-tool"},
    {"chooser", "stage09"},
    {"paint", "stage12"},
    {"painted", "painted"},
    {"cut", "cut"},
    {"balloons", "balloons"},
};

TEST(ScreenshotTour, Menus) {
    const ShotFolder folder;
    const gamerun::RunResult run = gamerun::runGame(
        "wait 1.0\nscreenshot " + folder.file("splash") + "\nwait 3.0\nscreenshot " +
            folder.file("main-screen") + "\nwait 3.2\ntap @playButton\nwait 3.0\nscreenshot " +
            folder.file("level-screen") + "\ndump\n",
        kWindow);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(gamerun::fieldOf(gamerun::fieldOf(run.lastDump(), "layers")[0], "class").string(),
              "LevelScreen");
    for (const char* shot : {"splash", "main-screen", "level-screen"}) checkShot(folder, shot);
}

// One finger from the level screen to the balloon game, a picture at each phase.
void tourFinger(int finger) {
    const ShotFolder folder;
    std::vector<std::string> taken;
    phasetour::finger(finger, kWindow, [&](gamerun::GameProcess& game, const std::string& phase) {
        auto it = kShotOfMoment.find(phase);
        if (it == kShotOfMoment.end()) return;
        const std::string shot = "finger" + std::to_string(finger) + "-" + it->second;
        game.send("screenshot " + folder.file(shot));
        if (const char* dumps = std::getenv("BOOBOO_SCREENS_DUMPS")) {
            game.send("dump " + std::string(dumps) + "/" + shot + ".json");
        }
        taken.push_back(shot);
    });
    EXPECT_EQ(taken.size(), kShotOfMoment.size());
    for (const auto& shot : taken) checkShot(folder, shot);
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
