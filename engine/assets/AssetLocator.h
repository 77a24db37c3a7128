// Finds the packaged files by the names the game uses, in one asset folder.
// A file that is missing or unreadable is reported once, in one line naming it. The folder's
// "integrity.txt" (written by the asset generator) gives each packaged file's size and SHA-256;
// it ends with "# end: N files", so a cut list is damaged, not shorter;
// a listed file that differs is treated as damaged (reported once, then as if missing) before
// anything decodes it. Each file is checked once per run. A file the list does not name is
// still found, for folders made by hand (tests, mods); a folder without the list is not checked.
// Every file is read the one safe way (engine/base/SafeFile.h): a folder, pipe or device under a
// packaged name, or a file past its kind's size, is reported like any other unreadable file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/ProcessWide.h"

namespace engine {

class AssetLocator {
  public:
    explicit AssetLocator(std::filesystem::path root = BOOBOO_DEFAULT_ASSET_DIR);

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // The list of the packaged files' sizes and checksums, in the asset folder.
    static constexpr const char* kIntegrityFile = "integrity.txt";
    static constexpr const char* kIntegrityHeader = "# booboo-clinic packaged files 1";

    struct Expected {
        uintmax_t size = 0;
        std::string sha256;
    };
    // The list's entries by name; empty, with what is wrong in `problem`, when it is damaged
    // (a line that does not read, a cut, a header alone).
    static std::map<std::string, Expected> parseIntegrity(std::string_view text,
                                                          std::string& problem);

    // The most bytes a packaged file of this name's kind is read to (by its extension).
    static size_t sizeLimit(const std::string& name);

    // Whether a folder given as the asset folder holds anything of the game's: the list of
    // packaged files, or a picture.
    static bool holdsGameFiles(const std::filesystem::path& folder);

    // Full path of a packaged file, or nothing (reported once) when it does not exist or is
    // damaged. Names that would leave the asset folder ("../x", absolute paths) count as missing.
    std::optional<std::filesystem::path> resolve(const std::string& name);

    // Whether the folder has the file; nothing is reported either way.
    bool contains(const std::string& name) const;
    // Whether the list of packaged files names it: then its absence is damage, not a choice.
    bool isPackaged(const std::string& name);

    // The file's bytes, or nothing (reported once).
    std::optional<std::vector<uint8_t>> read(const std::string& name);

    // Reports a file that exists but cannot be decoded; once per name and problem.
    void reportBroken(const std::string& name, const std::string& why);

  private:
    std::optional<std::filesystem::path> locate(const std::string& name);
    // False (reported once) when the list names the file and its bytes differ.
    bool intact(const std::string& name, const std::vector<uint8_t>& bytes);
    bool intact(const std::string& name, const std::filesystem::path& full);
    const std::map<std::string, Expected>& integrity();
    void reportOnce(const std::string& key, const std::string& line);

    std::filesystem::path root_;
    std::set<std::string> reported_;
    std::optional<std::map<std::string, Expected>> integrity_;  // read on first use
    std::map<std::string, bool> checked_;
};

// The process-wide asset folder, and the slot the runtime's reset replaces it in.
inline constinit ProcessWide<AssetLocator> processAssets;
AssetLocator& assets();

}  // namespace engine
