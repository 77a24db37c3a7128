#include "engine/assets/TextureCache.h"

#include <stb/stb_image.h>

#include <limits>

#include "engine/assets/AssetLocator.h"

namespace engine {

namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCell = 8;

uint8_t premultiply(uint8_t channel, uint8_t alpha) {
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    if (auto found = cache_.find(name); found != cache_.end()) return found->second;
    std::shared_ptr<Texture> texture;
    if (auto bytes = assets().read(name)) {
        texture = decodePng(name, bytes->data(), bytes->size());
        if (!texture) assets().reportBroken(name, "not a readable PNG picture");
    }
    if (!texture) texture = placeholder(name);
    // Failures are cached too, so a bad file is reported and decoded only once.
    cache_.emplace(name, texture);
    return texture;
}

std::shared_ptr<Texture> TextureCache::decodePng(const std::string& name, const uint8_t* data,
                                                 size_t size) {
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &width, &height,
                                             &channels, STBI_rgb_alpha);
    if (!decoded) return nullptr;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<uint8_t> pixels(decoded, decoded + count);
    stbi_image_free(decoded);
    // A picture stored without alpha is opaque: premultiplying would change nothing (and costs a
    // noticeable part of a phone's start-up for a full-screen picture).
    bool opaque = channels == 1 || channels == 3;
    for (size_t i = 0; !opaque && i < count; i += 4) {
        uint8_t alpha = pixels[i + 3];
        pixels[i] = premultiply(pixels[i], alpha);
        pixels[i + 1] = premultiply(pixels[i + 1], alpha);
        pixels[i + 2] = premultiply(pixels[i + 2], alpha);
    }
    return std::make_shared<Texture>(name, width, height, std::move(pixels));
}

std::shared_ptr<Texture> TextureCache::placeholder(const std::string& name) {
    std::vector<uint8_t> pixels(kPlaceholderSize * kPlaceholderSize * 4);
    for (int y = 0; y < kPlaceholderSize; ++y) {
        for (int x = 0; x < kPlaceholderSize; ++x) {
            bool magenta = ((x / kPlaceholderCell) + (y / kPlaceholderCell)) % 2 == 0;
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kPlaceholderSize + x) * 4];
            p[0] = 255;
            p[1] = magenta ? 0 : 255;
            p[2] = 255;
            p[3] = 255;
        }
    }
    return std::make_shared<Texture>(name, kPlaceholderSize, kPlaceholderSize, std::move(pixels),
                                     true);
}

TextureCache& textures() {
    static TextureCache instance;
    return instance;
}

}  // namespace engine
