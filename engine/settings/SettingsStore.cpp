/*
 * Holds boolean switches in a map and mirrors them to a text file. The constructor loads the file
 * once; from then on reads are answered from the map, and a change goes from setBool through save,
 * serialize and replaceAtomically to disk. An empty file_ means memory only: load reports Missing
 * and save succeeds without writing. The flag writeFailureReported_ links save and setBool: it
 * limits the warnings and makes setBool try again even when the value is unchanged.
 */
#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "engine/log/Log.h"

namespace engine {

namespace {

constexpr const char* kHeader = "# booboo-clinic settings 1";

struct Entry {
    std::string key;
    bool value;
};

std::optional<Entry> parseLine(const std::string& line) {
    // Splitting at the last '=' lets a key contain one: "a=b=true" gives the key "a=b" and the
    // value true. An empty key or any other value text rejects the line, and load then reports the
    // whole file as damaged.
    size_t equals = line.rfind('=');
    if (equals == std::string::npos || equals == 0) return std::nullopt;
    std::string value = line.substr(equals + 1);
    if (value != "true" && value != "false") return std::nullopt;
    return Entry{line.substr(0, equals), value == "true"};
}

std::string serialize(const std::map<std::string, bool>& values) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : values) text += key + (value ? "=true\n" : "=false\n");
    return text;
}

bool writeAll(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        // A write may accept only part of the text, so the loop goes on from the first byte not
        // yet taken.
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The rename is only durable once the folder's entry for it has reached the disk too.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes next to the target and renames over it: readers see the old file or the new one.
bool replaceAtomically(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The contents must reach the disk before the rename, or a crash could leave the real name on
    // an incomplete file.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // The close stands before the && so that it runs even when writing has already failed.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) {
        syncFolder(folder);
        return true;
    }
    // The unlink may change errno, which save still needs for its warning.
    int savedErrno = errno;
    ::unlink(temp.c_str());
    errno = savedErrno;
    return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (!file_.empty() && std::filesystem::is_directory(file_, ec)) {
        // Nothing to read, and a save would only leave a stray file beside the folder.
        warn("settings file is a folder, keeping the settings in memory: %s", file_.c_str());
        file_.clear();
        return;
    }
    if (load() != LoadResult::Damaged) return;
    // Lines read before the bad one are already in the map; clearing it keeps defaults from mixing
    // with half a file.
    values_.clear();
    warn("settings file damaged, using defaults: %s", file_.c_str());
    save();
}

std::filesystem::path SettingsStore::defaultPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (dataHome && *dataHome) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : ".") / ".local" / "share";
    }
    return base / "booboo-clinic" / "settings.txt";
}

bool SettingsStore::getBool(const std::string& key) const {
    auto found = values_.find(key);
    return found != values_.end() && found->second;
}

void SettingsStore::setBool(const std::string& key, bool value) {
    // A line break would split the entry in two and an empty key would fail parseLine, so either
    // could make the next load discard every setting.
    if (key.empty() || key.find_first_of("\r\n") != std::string::npos) {
        warn("settings key cannot be stored: \"%s\"", key.c_str());
        return;
    }
    auto found = values_.find(key);
    // The file already holds it, unless the last write failed.
    if (found != values_.end() && found->second == value && !writeFailureReported_) return;
    // The map changes before the write, so getBool gives the new value even if saving fails.
    values_[key] = value;
    save();
}

SettingsStore::LoadResult SettingsStore::load() {
    if (file_.empty()) return LoadResult::Missing;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // A file that exists but cannot be opened counts as damaged, so the constructor warns and
        // tries to replace it.
        return std::filesystem::exists(file_, ec) ? LoadResult::Damaged : LoadResult::Missing;
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return LoadResult::Damaged;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto entry = parseLine(line);
        if (!entry) return LoadResult::Damaged;
        values_[entry->key] = entry->value;
    }
    return LoadResult::Loaded;
}

bool SettingsStore::save() {
    if (file_.empty()) return true;
    if (replaceAtomically(file_, serialize(values_))) {
        writeFailureReported_ = false;
        if (savedHandler_) savedHandler_();
        return true;
    }
    // One warning per run of failures: a read-only folder should not flood the log.
    if (!writeFailureReported_) {
        warn("settings file cannot be written: %s (%s)", file_.c_str(), std::strerror(errno));
        writeFailureReported_ = true;
    }
    return false;
}

}  // namespace engine
