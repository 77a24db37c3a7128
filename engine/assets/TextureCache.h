// Pictures by file name, decoded once (PNG, premultiplied alpha) and shared.
// A missing or undecodable picture is reported once and replaced by a visible placeholder
// (a magenta and white checkerboard), so the game goes on. So is a picture that is not a PNG,
// is larger than kMaxSide on a side, or would take the decoded pictures past the budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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
    void clear() {
        cache_.clear();
        used_ = 0;
    }

  private:
    std::map<std::string, std::shared_ptr<Texture>> cache_;
    size_t budget_;
    size_t used_ = 0;
};

TextureCache& textures();

}  // namespace engine
