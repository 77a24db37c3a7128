/*
 * Turns asset names into paths or bytes inside one root folder, and holds back files that differ
 * from the packaged list. A request first goes through locate(), which checks the name and the
 * file's presence, then through intact(), which compares size and SHA-256. The list is parsed on
 * first use and the verdicts on its files are kept, so a file is hashed once however often it is
 * asked for. setRoot() drops the list, the verdicts and the record of reported problems together.
 */
#include "engine/assets/AssetLocator.h"

#include <sstream>
#include <string_view>

#include "engine/assets/EndLine.h"
#include "engine/assets/Sha256.h"
#include "engine/base/SafeFile.h"
#include "engine/log/Log.h"

namespace engine {

AssetLocator& assets() {
    return processAssets.get();
}

AssetLocator::AssetLocator(std::filesystem::path root) : root_(std::move(root)) {}

void AssetLocator::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    // All three caches describe files under the old root; a kept verdict would be applied to a
    // file of the same name in the new folder.
    reported_.clear();
    integrity_.reset();
    checked_.clear();
}

static bool staysInside(const std::string& name) {
    std::filesystem::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    // Compares whole path parts, so "a..b.png" passes, while "x/../y.png" is refused although it
    // would end up inside the folder.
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
    // With an error_code the check does not throw; a file that cannot be queried counts as
    // missing.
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

// The most a packaged file of each kind may hold: well above the game's own, far below what
// a device that never ends would fill memory with.
size_t AssetLocator::sizeLimit(const std::string& name) {
    auto endsWith = [&](std::string_view end) {
        // The length test comes first because the subtraction would wrap round for a name shorter
        // than the ending.
        return name.size() >= end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    constexpr size_t kMB = 1024 * 1024;
    if (endsWith(".txt")) return 4 * kMB;
    if (endsWith(".plist")) return 16 * kMB;
    if (endsWith(".ttf") || endsWith(".otf")) return 32 * kMB;
    return 64 * kMB;  // pictures, pages and sounds
}

static SafeRead readFile(const std::filesystem::path& file, const std::string& name) {
    return readFileSafely(file, AssetLocator::sizeLimit(name));
}

// The caller gets only a path, so the first request for a listed file reads it whole here to check
// it.
std::optional<std::filesystem::path> AssetLocator::resolve(const std::string& name) {
    auto full = locate(name);
    if (!full || !intact(name, *full)) return std::nullopt;
    return full;
}

std::optional<std::vector<uint8_t>> AssetLocator::read(const std::string& name) {
    auto full = locate(name);
    if (!full) return std::nullopt;
    SafeRead file = readFile(*full, name);
    if (!file.ok()) {
        reportOnce("missing:" + name, "asset unreadable: " + name + " (" + file.why + ")");
        return std::nullopt;
    }
    // Checks the bytes already in memory, so the file is not read a second time for its hash.
    if (!intact(name, file.bytes)) return std::nullopt;
    return std::move(file.bytes);
}

bool AssetLocator::intact(const std::string& name, const std::filesystem::path& full) {
    if (auto known = checked_.find(name); known != checked_.end()) return known->second;
    // Asked before reading, so a file the list does not name costs no read here.
    if (!integrity().count(name)) return true;
    SafeRead file = readFile(full, name);
    if (file.ok()) return intact(name, file.bytes);
    // Unreadable, or grown past its kind's size: a file played by name would meet it later.
    reportOnce("missing:" + name, "asset unreadable: " + name + " (" + file.why + ")");
    checked_[name] = false;
    return false;
}

bool AssetLocator::intact(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (auto known = checked_.find(name); known != checked_.end()) return known->second;
    auto listed = integrity().find(name);
    if (listed == integrity().end()) return true;
    // The size is compared first, which spares hashing a file of the wrong length.
    bool same = bytes.size() == listed->second.size &&
                sha256Hex(bytes.data(), bytes.size()) == listed->second.sha256;
    checked_[name] = same;
    if (!same) reportBroken(name, "it is not the file that was packaged");
    return same;
}

// Lines "SHA256 SIZE NAME" between a header line and "# end: N files"; the name is the rest of
// the line. Without its end line the list was cut, and the files past the cut would go
// unchecked: then it is damaged, as a list that does not read is.
const std::map<std::string, AssetLocator::Expected>& AssetLocator::integrity() {
    if (integrity_) return *integrity_;
    // Set to an empty list before reading: if the file is missing or damaged, the empty list
    // stays, nothing is checked, and later calls do not read it again.
    integrity_.emplace();
    SafeRead file = readFile(root_ / kIntegrityFile, kIntegrityFile);
    if (file.status == SafeRead::Status::Missing) return *integrity_;
    if (!file.ok()) {
        reportBroken(kIntegrityFile, file.why + "; nothing is checked");
        return *integrity_;
    }
    std::string problem;
    auto entries = parseIntegrity(
        std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()),
        problem);
    if (!problem.empty()) {
        reportBroken(kIntegrityFile, problem + "; nothing is checked");
        return *integrity_;
    }
    integrity_ = std::move(entries);
    return *integrity_;
}

std::map<std::string, AssetLocator::Expected> AssetLocator::parseIntegrity(std::string_view text,
                                                                           std::string& problem) {
    std::map<std::string, Expected> entries;
    // Returns an empty map, so the entries read before a bad line are dropped with it.
    auto fail = [&](std::string why) {
        problem = std::move(why);
        return std::map<std::string, Expected>{};
    };
    if (!EndLine::endsWithBreak(text)) return fail("cut short");
    std::vector<std::string_view> lines = EndLine::split(text);
    if (lines.empty() || lines.front() != kIntegrityHeader) {
        return fail("not a list of packaged files");
    }
    size_t listed = 0;
    if (!EndLine::read(lines.back(), "files", listed) || lines.size() < 2) return fail("cut short");
    // Skips the header and the end line: of 5 lines, those with i = 1 to 3 are entries. The
    // message adds 1 to i to count lines from 1.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::istringstream fields{std::string(lines[i])};
        Expected expected;
        std::string name;
        fields >> expected.sha256 >> expected.size;
        // Drops the single space after the size, so getline() takes the rest of the line and a
        // name may contain spaces, as in "my file.png".
        fields.get();
        std::getline(fields, name);
        bool hex = expected.sha256.size() == 64 &&
                   expected.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
        // A size that is not a number stops the stream before the end of the line, so eof() stays
        // false; a line that ends after the size leaves the name empty. A name listed twice is
        // refused too.
        if (!fields.eof() || !hex || name.empty() || entries.count(name)) {
            return fail("line " + std::to_string(i + 1) + " is not 'SHA256 SIZE NAME'");
        }
        entries[name] = expected;
    }
    // The count catches lines lost from the middle: 11 entries under "# end: 12 files" make the
    // whole list damaged.
    if (entries.empty() || entries.size() != listed) {
        return fail("lists " + std::to_string(entries.size()) + " files, its end line says " +
                    std::to_string(listed));
    }
    return entries;
}

// Goes by names alone: neither the list nor a picture is opened, and one picture is enough.
bool AssetLocator::holdsGameFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::exists(folder / kIntegrityFile, ec)) return true;
    for (const std::string& name : folderNames(folder)) {
        // As a path's extension: ".png" alone is a hidden file's whole name, not a picture.
        if (name.size() > 4 && name.ends_with(".png")) return true;
    }
    return false;
}

void AssetLocator::reportBroken(const std::string& name, const std::string& why) {
    // The reason is part of the key, so two different problems with one file give two lines, and
    // the same problem gives one.
    reportOnce("broken:" + name + ":" + why, "asset damaged: " + name + " (" + why + ")");
}

void AssetLocator::reportOnce(const std::string& key, const std::string& line) {
    // insert() reports true only for a new key. The line goes through "%s" because a file name may
    // itself contain a percent sign.
    if (reported_.insert(key).second) warn("%s", line.c_str());
}

}  // namespace engine
