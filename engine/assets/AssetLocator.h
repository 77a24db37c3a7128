// Finds the packaged files by the names the game uses, in one asset folder.
// A file that is missing or unreadable is reported once, in one line naming it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

class AssetLocator {
  public:
    explicit AssetLocator(std::filesystem::path root = BOOBOO_DEFAULT_ASSET_DIR);

    const std::filesystem::path& root() const { return root_; }
    void setRoot(std::filesystem::path root);

    // Full path of a packaged file, or nothing (reported once) when it does not exist.
    // Names that would leave the asset folder ("../x", absolute paths) count as missing.
    std::optional<std::filesystem::path> resolve(const std::string& name);

    // The file's bytes, or nothing (reported once).
    std::optional<std::vector<uint8_t>> read(const std::string& name);

    // Reports a file that exists but cannot be decoded; once per name and problem.
    void reportBroken(const std::string& name, const std::string& why);

  private:
    void reportOnce(const std::string& key, const std::string& line);

    std::filesystem::path root_;
    std::set<std::string> reported_;
};

// The process-wide asset folder.
AssetLocator& assets();

}  // namespace engine
