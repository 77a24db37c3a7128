// The player's saved switches (unlocked levels, view scale), as booleans by key, in a file or,
// for a run that must leave nothing behind, in memory only.
// Every change rewrites the whole file atomically, through a temporary file of its own beside it,
// so a crash leaves the old file or the new one, never half of one, and two copies of the game
// saving at once never write into each other's temporary file. A temporary file a kill left
// behind is removed by the next save. The file is text: the first line is "# booboo-clinic settings
// 1", then one "KEY=true" or "KEY=false" line per key. A key is everything before the last '=' and
// may hold spaces or '='; it cannot hold a line break.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace engine {

class SettingsStore {
  public:
    // Reads the file. A missing file means defaults; a damaged one (over 64 KB is damaged too)
    // is replaced by defaults, with one warning naming it. A symbolic link is followed: saves
    // replace its target and the link stays. A path that is not a regular file (a folder, a
    // device, a FIFO, a socket) is one warning, then the settings live in memory and nothing
    // there is touched.
    explicit SettingsStore(std::filesystem::path file);
    // No file: starts empty, reads and writes nothing, answers and warns as a file store does.
    SettingsStore() = default;

    // Where a desktop player's settings live: $XDG_DATA_HOME (or ~/.local/share) /
    // booboo-clinic/settings.txt.
    static std::filesystem::path defaultPath();

    // A key never set reads false.
    bool getBool(const std::string& key) const;
    // Takes effect at once; a file that cannot be written gives a warning and the value lives
    // on in memory for this run.
    void setBool(const std::string& key, bool value);

    // Runs after every write that reached the file (never without one), e.g. for a backend whose
    // files live in memory until it copies them to lasting storage (the browser's).
    void setSavedHandler(std::function<void()> handler) { savedHandler_ = std::move(handler); }

    // Empty for a store in memory.
    const std::filesystem::path& file() const { return file_; }
    std::map<std::string, bool> all() const { return values_; }

  private:
    enum class LoadResult { Loaded, Missing, Damaged };

    LoadResult load();
    bool save();

    std::filesystem::path file_;
    std::filesystem::path target_;  // where file_'s symbolic links lead: the file a save replaces
    std::map<std::string, bool> values_;
    bool writeFailureReported_ = false;
    std::function<void()> savedHandler_;
};

}  // namespace engine
