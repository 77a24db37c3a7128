/*
 * Turns asset names into paths or bytes under one root folder, checking listed files by size and
 * SHA-256 on the way. resolve() and read() both go through locate() for the path and then intact()
 * for the content, which consults the list that integrity() loads on first use. Verdicts are kept
 * by name and warnings by key until setRoot() clears them.
 */
#include "engine/assets/AssetLocator.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/assets/Sha256.h"
#include "engine/log/Log.h"

namespace engine {

AssetLocator::AssetLocator(std::filesystem::path root) : root_(std::move(root)) {}

void AssetLocator::setRoot(std::filesystem::path root) {
    // The caches are keyed by name without the folder, so results from the old root would
    // otherwise be applied to the new one.
    root_ = std::move(root);
    reported_.clear();
    integrity_.reset();
    checked_.clear();
}

// Judges the name alone, without touching the disk. Whole path parts are compared, so "a..b"
// passes, while "a/../b" is refused although it would end up inside.
static bool staysInside(const std::string& name) {
    std::filesystem::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

std::optional<std::filesystem::path> AssetLocator::locate(const std::string& name) {
    if (!staysInside(name)) {
        reportOnce("missing:" + name, "asset missing: " + name);
        return std::nullopt;
    }
    std::filesystem::path full = root_ / name;
    // With an error code, a failing file query counts as "not a regular file" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        reportOnce("missing:" + name, "asset missing: " + name);
        return std::nullopt;
    }
    return full;
}

bool AssetLocator::contains(const std::string& name) const {
    std::error_code ec;
    return staysInside(name) && std::filesystem::is_regular_file(root_ / name, ec);
}

bool AssetLocator::isPackaged(const std::string& name) {
    return integrity().count(name) > 0;
}

static std::optional<std::vector<uint8_t>> readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::filesystem::path> AssetLocator::resolve(const std::string& name) {
    auto full = locate(name);
    if (!full || !intact(name, *full)) return std::nullopt;
    return full;
}

std::optional<std::vector<uint8_t>> AssetLocator::read(const std::string& name) {
    auto full = locate(name);
    if (!full) return std::nullopt;
    auto bytes = readFile(*full);
    if (!bytes) {
        reportOnce("missing:" + name, "asset unreadable: " + name);
        return std::nullopt;
    }
    if (!intact(name, *bytes)) return std::nullopt;
    return bytes;
}

// The cached verdict and the list are consulted first, so a file is read here only when it is
// listed and not yet checked.
bool AssetLocator::intact(const std::string& name, const std::filesystem::path& full) {
    if (auto known = checked_.find(name); known != checked_.end()) return known->second;
    if (!integrity().count(name)) return true;
    auto bytes = readFile(full);
    return bytes ? intact(name, *bytes) : true;  // unreadable: the reader reports it
}

bool AssetLocator::intact(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (auto known = checked_.find(name); known != checked_.end()) return known->second;
    auto listed = integrity().find(name);
    if (listed == integrity().end()) return true;
    // Comparing sizes first rejects a file of the wrong length without hashing it.
    bool same = bytes.size() == listed->second.size &&
                sha256Hex(bytes.data(), bytes.size()) == listed->second.sha256;
    checked_[name] = same;
    if (!same) reportBroken(name, "it is not the file that was packaged");
    return same;
}

// Lines "SHA256 SIZE NAME" after a header line; the name is the rest of the line.
const std::map<std::string, AssetLocator::Expected>& AssetLocator::integrity() {
    if (integrity_) return *integrity_;
    // Set to an empty map before anything can fail, so a missing or malformed list is not read
    // again and every file then passes as unlisted.
    integrity_.emplace();
    auto text = readFile(root_ / kIntegrityFile);
    if (!text) return *integrity_;
    std::istringstream lines(std::string(text->begin(), text->end()));
    std::string line;
    bool headed = std::getline(lines, line) && line == "# booboo-clinic packaged files 1";
    // Entries are gathered aside, so one bad line discards the whole list instead of leaving half
    // of it in force.
    std::map<std::string, Expected> entries;
    while (headed && std::getline(lines, line)) {
        std::istringstream fields(line);
        Expected expected;
        std::string name;
        fields >> expected.sha256 >> expected.size;
        // Drops the single space after the size; getline then takes the rest, so names may contain
        // spaces.
        fields.get();
        std::getline(fields, name);
        bool hex = expected.sha256.size() == 64 &&
                   expected.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
        // A line without a size or name leaves the name empty and fails here, as does a blank
        // line.
        if (!fields.eof() || !hex || name.empty()) {
            headed = false;
            break;
        }
        entries[name] = expected;
    }
    if (!headed) {
        reportBroken(kIntegrityFile, "not a list of packaged files; nothing is checked");
        return *integrity_;
    }
    integrity_ = std::move(entries);
    return *integrity_;
}

void AssetLocator::reportBroken(const std::string& name, const std::string& why) {
    reportOnce("broken:" + name + ":" + why, "asset damaged: " + name + " (" + why + ")");
}

// Missing and unreadable files share the "missing:" key, so only the first of the two is reported
// for a name.
void AssetLocator::reportOnce(const std::string& key, const std::string& line) {
    if (reported_.insert(key).second) warn("%s", line.c_str());
}

}  // namespace engine
