/*
 * Decides from the environment and a few file checks whether looking for a D-Bus session bus could
 * succeed, and names the bus as disabled when it could not. The decision reads variables through a
 * passed-in lookup and changes nothing; settleSessionBus alone writes.
 */
#include "engine/platform/sdl/SessionBus.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace engine {

namespace {

bool isExecutable(const std::filesystem::path& file) {
    std::error_code ec;
    // Directories can pass the X_OK test too, hence the check for a regular file.
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> sessionBusAddress(const Lookup& environment, const std::string& bindir) {
    // Only null counts as unset: a variable set to an empty string is left alone.
    if (environment("DBUS_SESSION_BUS_ADDRESS")) return std::nullopt;
    std::error_code ec;
    if (const char* runtime = environment("XDG_RUNTIME_DIR");
        runtime && *runtime &&
        std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec)) {
        return std::nullopt;
    }
    if (isExecutable(std::filesystem::path(bindir) / "dbus-launch")) return std::nullopt;
    if (const char* path = environment("PATH")) {
        std::istringstream folders(path);
        for (std::string folder; std::getline(folders, folder, ':');) {
            // An empty PATH entry means the current folder, as in "/usr/bin::/bin".
            if (isExecutable(std::filesystem::path(folder.empty() ? "." : folder) /
                             "dbus-launch")) {
                return std::nullopt;
            }
        }
    }
    return "disabled:";
}

void settleSessionBus() {
    if (auto address = sessionBusAddress([](const char* name) { return std::getenv(name); })) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 0);
    }
}

}  // namespace engine
