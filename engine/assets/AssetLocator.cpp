#include "engine/assets/AssetLocator.h"

#include <fstream>
#include <iterator>

#include "engine/log/Log.h"

namespace engine {

AssetLocator::AssetLocator(std::filesystem::path root) : root_(std::move(root)) {}

void AssetLocator::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    reported_.clear();
}

static bool staysInside(const std::string& name) {
    std::filesystem::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

std::optional<std::filesystem::path> AssetLocator::resolve(const std::string& name) {
    if (!staysInside(name)) {
        reportOnce("missing:" + name, "asset missing: " + name);
        return std::nullopt;
    }
    std::filesystem::path full = root_ / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(full, ec)) {
        reportOnce("missing:" + name, "asset missing: " + name);
        return std::nullopt;
    }
    return full;
}

std::optional<std::vector<uint8_t>> AssetLocator::read(const std::string& name) {
    auto full = resolve(name);
    if (!full) return std::nullopt;
    std::ifstream in(*full, std::ios::binary);
    if (!in) {
        reportOnce("missing:" + name, "asset unreadable: " + name);
        return std::nullopt;
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void AssetLocator::reportBroken(const std::string& name, const std::string& why) {
    reportOnce("broken:" + name + ":" + why, "asset damaged: " + name + " (" + why + ")");
}

void AssetLocator::reportOnce(const std::string& key, const std::string& line) {
    if (reported_.insert(key).second) warn("%s", line.c_str());
}

AssetLocator& assets() {
    static AssetLocator instance;
    return instance;
}

}  // namespace engine
