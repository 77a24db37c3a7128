// Pictures by file name, decoded once (PNG, premultiplied alpha) and shared.
// A picture the asset folder's page index (pages.txt) lists is drawn from its texture page:
// the page is decoded when a picture on it is first asked for and let go when no picture on it
// is held any more; its pixels go once the renderer has them. Other pictures load from their
// own files and stay. A page that cannot be loaded leaves its pictures to their own files.
// A missing or undecodable picture is reported once and replaced by a visible placeholder
// (a magenta and white checkerboard), so the game goes on. So is a picture that is not a PNG,
// is larger than kMaxSide on a side, or would take the decoded pictures past the budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/assets/PageIndex.h"
#include "engine/base/ProcessWide.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
  public:
    static constexpr int kMaxSide = 4096;
    // Bytes of decoded pixels held at once; the packaged pictures need a quarter of it.
    static constexpr size_t kDefaultBudget = size_t{256} << 20;

    explicit TextureCache(size_t budget = kDefaultBudget) : budget_(budget) {}

    std::shared_ptr<Texture> get(const std::string& name);
    // Decodes PNG bytes; nullptr, and why in problem, when they are not a picture we decode.
    static std::shared_ptr<Texture> decodePng(const std::string& name, const uint8_t* data,
                                              size_t size, std::string* problem = nullptr);
    static std::shared_ptr<Texture> placeholder(const std::string& name);
    void clear();
    // The renderer's way of taking a page as soon as it is decoded (none: at its first draw).
    void setPreparer(std::function<void(const Texture&)> prepare) { prepare_ = std::move(prepare); }

    // Bytes of the pictures and pages held now, as a renderer keeps them (RGBA8).
    size_t residentBytes() const;

  private:
    std::shared_ptr<Texture> fromPage(const std::string& name);
    std::shared_ptr<Texture> page(const std::string& file);
    std::shared_ptr<Texture> decode(const std::string& name);
    const PageIndex& index();

    std::map<std::string, std::shared_ptr<Texture>> cache_;
    std::map<std::string, std::weak_ptr<Texture>> regions_;
    std::map<std::string, std::weak_ptr<Texture>> pages_;
    std::set<std::string> brokenPages_;  // tried once and refused: its pictures go loose
    std::optional<PageIndex> index_;
    std::filesystem::path indexRoot_;  // the asset folder the index was read from
    size_t budget_;
    std::function<void(const Texture&)> prepare_;
    size_t used_ = 0;
};

// The process-wide picture cache, and the slot the runtime's reset replaces it in.
inline constinit ProcessWide<TextureCache> processTextures;
TextureCache& textures();

}  // namespace engine
