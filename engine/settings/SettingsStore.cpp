#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "engine/base/SafeFile.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

constexpr const char* kHeader = "# booboo-clinic settings 1";
// A handful of switches fit in a few hundred bytes; anything this large is not ours.
constexpr size_t kMaxSettingsBytes = 64 * 1024;
// Temporary files are FILE.tmp-PID-N: one per save, so two copies of the game never share one.
constexpr std::string_view kTempMark = ".tmp";
// A temporary file of a process that still runs is left alone unless it is older than this.
constexpr auto kStaleAge = std::chrono::hours(1);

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

// The rename is only durable once the folder's entry for it has reached the disk too.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? "." : file.parent_path();
}

// Where a chain of symbolic links ends (the file need not exist): a save replaces that file and
// the links stay as they are.
std::filesystem::path followLinks(std::filesystem::path file) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::string target(PATH_MAX, '\0');
        ssize_t length = ::readlink(file.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<size_t>(length) >= target.size()) break;
        target.resize(static_cast<size_t>(length));
        const std::filesystem::path next = target;
        file = next.is_absolute() ? next : folderOf(file) / next;
    }
    return file;
}

// "PID-N" after "NAME.tmp-": the writer's process id, or nothing for another name.
std::optional<long> writerOf(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.empty()) return 0;  // "NAME.tmp", an older game's one temporary name
    if (name[0] != '-') return std::nullopt;
    return std::strtol(std::string(name.substr(1)).c_str(), nullptr, 10);
}

// Temporary files that a kill in the middle of a save left beside the file. Another copy of the
// game saving at this moment keeps its own.
void removeStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + std::string(kTempMark);
    const std::filesystem::path folder = folderOf(file);
    for (const std::string& name : folderNames(folder)) {
        auto writer = writerOf(name, prefix);
        if (!writer) continue;
        const std::filesystem::path temp = folder / name;
        // Only a regular file of its own, never what a symbolic link of that name points to.
        struct stat info {};
        if (::lstat(temp.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        bool running =
            *writer > 0 && (::kill(static_cast<pid_t>(*writer), 0) == 0 || errno == EPERM);
        if (running && *writer != ::getpid()) {
            const auto age = std::chrono::seconds(::time(nullptr) - info.st_mtime);
            if (age < kStaleAge) continue;
        }
        ::unlink(temp.c_str());
    }
}

// A fresh temporary file beside the target: its name is this process's and this save's own.
int createTemporary(const std::filesystem::path& file, std::filesystem::path& temp) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = file;
        temp += std::string(kTempMark) + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(++counter);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes next to the target and renames over it: readers see the old file or the new one, never
// an empty or partial one.
bool replaceAtomically(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path folder = folderOf(file);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    removeStaleTemporaries(file);
    std::filesystem::path temp;
    int fd = createTemporary(file, temp);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) {
        syncFolder(folder);
        return true;
    }
    if (ok) savedErrno = errno;
    ::unlink(temp.c_str());
    errno = savedErrno;
    return false;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.empty()) return;
    target_ = followLinks(file_);
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A device, a pipe or a folder: nothing to read, and a save would replace it.
        warn("settings file is %s, keeping the settings in memory: %s",
             describeFileType(info.st_mode).c_str(), file_.c_str());
        file_.clear();
        target_.clear();
        return;
    }
    if (load() != LoadResult::Damaged) return;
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
    SafeRead read = readFileSafely(target_, kMaxSettingsBytes);
    if (read.status == SafeRead::Status::Missing) return LoadResult::Missing;
    if (!read.ok()) return LoadResult::Damaged;
    std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            if (line != kHeader) return LoadResult::Damaged;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        auto entry = parseLine(line);
        if (!entry) return LoadResult::Damaged;
        values_[entry->key] = entry->value;
    }
    return first ? LoadResult::Damaged : LoadResult::Loaded;
}

bool SettingsStore::save() {
    if (file_.empty()) return true;
    if (replaceAtomically(target_, serialize(values_))) {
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
