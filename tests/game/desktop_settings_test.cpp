// Which settings file the game's window reads: the one --settings names, else the player's
// own under XDG_DATA_HOME, and none at all when recording without --settings (the replay
// starts from the defaults in memory). Each place holds a damaged file, so the file read is the
// one the warning names and the one written again. Played on SDL's offscreen driver, ended by
// SIGTERM (the window's close button) once the first scene has started.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/Program.h"

namespace {

namespace fs = std::filesystem;
using gamerun::Program;
using gamerun::TempDir;

constexpr const char* kDamaged = "not the game's settings\n";

struct SettingsPlace {
    const char* name;
    bool given;   // --settings FILE
    bool record;  // --record SCRIPT
    enum Read { Given, Players, None } read;
};

void PrintTo(const SettingsPlace& p, std::ostream* out) {
    *out << p.name;
}

std::string readText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class DesktopSettingsTest : public ::testing::TestWithParam<SettingsPlace> {};

TEST_P(DesktopSettingsTest, TheWindowReadsTheFileItShould) {
    const SettingsPlace& place = GetParam();
    const TempDir dir("desktop-settings");
    const std::string given = dir.file("given.txt");
    const std::string players = dir.file("data/booboo-clinic/settings.txt");
    fs::create_directories(fs::path(players).parent_path());
    std::ofstream(given) << kDamaged;
    std::ofstream(players) << kDamaged;

    std::vector<std::string> args = {"--window", "120x200"};
    if (place.given) args.insert(args.end(), {"--settings", given});
    if (place.record) args.insert(args.end(), {"--record", dir.file("session.script")});
    Program game(args, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                        "XDG_DATA_HOME=" + dir.file("data"), "HOME=" + dir.path()});
    std::vector<std::string> warnings;
    for (std::string line = game.readLine(); !line.empty(); line = game.readLine()) {
        if (line.find("] warning: ") != std::string::npos) {
            warnings.push_back(line.substr(line.find("warning: ")));
        }
        if (line.find("] scene: ") != std::string::npos) break;
    }
    game.signal(SIGTERM);
    EXPECT_EQ(game.finish(), 0) << ::testing::PrintToString(game.errors());

    const std::string read = place.read == SettingsPlace::Given     ? given
                             : place.read == SettingsPlace::Players ? players
                                                                    : "";
    if (read.empty()) {
        EXPECT_THAT(warnings, ::testing::IsEmpty());
    } else {
        EXPECT_EQ(warnings, std::vector<std::string>{
                                "warning: settings file damaged, using defaults: " + read});
    }
    for (const std::string& file : {given, players}) {
        if (file == read) {
            EXPECT_TRUE(readText(file).starts_with("# booboo-clinic settings 1\n")) << file;
        } else {
            EXPECT_EQ(readText(file), kDamaged) << file << " was touched";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, DesktopSettingsTest,
    ::testing::Values(SettingsPlace{"Given", true, false, SettingsPlace::Given},
                      SettingsPlace{"GivenWhileRecording", true, true, SettingsPlace::Given},
                      SettingsPlace{"ThePlayers", false, false, SettingsPlace::Players},
                      SettingsPlace{"NoneWhileRecording", false, true, SettingsPlace::None}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
