/*
 * Picks an emitter's picture by trying its sources in order: embedded data, a named picture, then
 * the built-in dot. Embedded data that cannot be decoded is reported and the search goes on, so
 * the emitter still has something to draw. A named picture ends the search, as the texture cache
 * answers for it.
 */
#include "engine/particles/EmitterTexture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/particles/EmbeddedImage.h"

namespace engine {

namespace {

// Failed unpacking and failed PNG decoding both leave texture null, so one check reports either.
std::shared_ptr<Texture> decodeEmbedded(const std::string& base64, const std::string& fileName) {
    auto png = particles::unpackEmbeddedImage(base64);
    std::shared_ptr<Texture> texture;
    if (png) texture = TextureCache::decodePng(fileName + "#embedded", png->data(), png->size());
    if (!texture) assets().reportBroken(fileName, "embedded picture cannot be decoded");
    return texture;
}

// Designer files name their picture relative to themselves; a picture beside a particle file
// in a subfolder wins over one of the same name at the top of the asset folder.
std::string pictureName(const std::string& picture, const std::string& fileName) {
    // For "fx/fire.plist" naming "spark.png", "fx/spark.png" is looked for under the asset root. A
    // particle file without a folder needs no such check.
    std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    if (folder.empty()) return picture;
    std::string beside = (folder / picture).generic_string();
    std::error_code ec;
    // With the error_code overload a file system error does not throw; it counts as no file there.
    if (std::filesystem::is_regular_file(assets().root() / beside, ec)) return beside;
    return picture;
}

}  // namespace

std::shared_ptr<Texture> resolveEmitterTexture(const EmitterConfig& config,
                                               const std::string& fileName) {
    if (!config.textureImageData.empty()) {
        if (auto embedded = decodeEmbedded(config.textureImageData, fileName)) return embedded;
    }
    if (!config.textureFileName.empty()) {
        return textures().get(pictureName(config.textureFileName, fileName));
    }
    return softDotTexture();
}

std::shared_ptr<Texture> softDotTexture() {
    static const std::shared_ptr<Texture> dot = [] {
        constexpr int kSide = 32;
        std::vector<uint8_t> pixels(kSide * kSide * 4);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Measured at pixel centres, so the dot is symmetric: x = 0 gives -0.96875 and x =
                // 31 gives 0.96875.
                float dx = (x + 0.5f) / kSide * 2 - 1;
                float dy = (y + 0.5f) / kSide * 2 - 1;
                // Corner pixels lie more than 1 from the centre; the clamp makes them fully
                // transparent.
                float fade = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                // Smoothstep keeps the rim soft without a visible edge.
                auto value = static_cast<uint8_t>(std::lround(fade * fade * (3 - 2 * fade) * 255));
                // The same value in all four channels is white already multiplied by its alpha.
                std::fill_n(pixels.begin() + (y * kSide + x) * 4, 4, value);
            }
        }
        return std::make_shared<Texture>("particles#soft-dot", kSide, kSide, std::move(pixels));
    }();
    return dot;
}

}  // namespace engine
