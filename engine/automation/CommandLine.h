// The options the game's command line takes, for the headless runner and the desktop window
// alike (automation.md lists them). Parsing is platform-free so both backends share it and
// tests can run it; each backend sets its own defaults before parsing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/host/SimulatedHost.h"

namespace engine {

enum class RunMode { Headless, Desktop };

struct RunOptions {
    int windowWidth = 768;
    int windowHeight = 1024;
    uint64_t seed = 1;
    int fps = 60;  // headless, and the window with --record
    // Empty: the backend's default (in memory only headless, the player's file on desktop).
    std::optional<std::filesystem::path> settingsFile;
    std::filesystem::path assets = BOOBOO_DEFAULT_ASSET_DIR;
    SimulatedHostOptions host;
    // Headless only: a script file, or "-" for standard input; none runs no commands.
    std::optional<std::string> script;
    // Headless only: every frame is drawn, not only those of screenshots.
    bool drawEveryFrame = false;
    // Window only: the session is written to this file as a script a headless run replays.
    std::optional<std::filesystem::path> record;
    // --help (or -h) was given: the backend prints usage() and ends with status 0.
    bool help = false;
};

// Reads argv[1..] into options; the host options take the names of options.host.methods.
// "--headless" is accepted and skipped (main chose the mode).
// --help ends the reading where it stands. False with one line saying what is wrong.
bool parseRunOptions(int argc, char** argv, RunMode mode, RunOptions& options, std::string& error);

// What --help prints: how to start the program and every option, ending with a line break.
// The host options are those of the host methods given (none for a program that calls none).
std::string usage(const std::string& program, HostMethods hostMethods);
// Its parts, for a program that starts otherwise: one line of the usage, the start padded to
// where the description begins, and the options from the blank line before them to the end.
std::string usageLine(std::string start, const std::string& what);
std::string usageOptions(HostMethods hostMethods);

}  // namespace engine
