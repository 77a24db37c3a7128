// Pictures by file name, decoded once (PNG, premultiplied alpha) and shared.
// A missing or undecodable picture is reported once and replaced by a visible placeholder
// (a magenta and white checkerboard), so the game goes on.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class TextureCache {
public:
    std::shared_ptr<Texture> get(const std::string& name);
    // Decodes PNG bytes; nullptr when they are not a picture.
    static std::shared_ptr<Texture> decodePng(const std::string& name, const uint8_t* data,
                                              size_t size);
    static std::shared_ptr<Texture> placeholder(const std::string& name);
    void clear() { cache_.clear(); }

private:
    std::map<std::string, std::shared_ptr<Texture>> cache_;
};

TextureCache& textures();

}  // namespace engine
