// A picture the renderer can draw: RGBA8 pixels with premultiplied alpha (row 0 at the top),
// or an empty render target. The renderer keeps its GPU object in `gpu`; everything else in
// the engine works without a renderer, so sizes are known in tests without a GL context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
};

// GL blend factors, by their GL enum values, source first.
struct BlendFunc {
    uint32_t src = 1;
    uint32_t dst = 0x0303;
    constexpr bool operator==(const BlendFunc&) const = default;
};

namespace blend {
inline constexpr uint32_t kZero = 0;
inline constexpr uint32_t kOne = 1;
inline constexpr uint32_t kSrcColor = 0x0300;
inline constexpr uint32_t kOneMinusSrcColor = 0x0301;
inline constexpr uint32_t kSrcAlpha = 0x0302;
inline constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
inline constexpr uint32_t kDstAlpha = 0x0304;
inline constexpr uint32_t kOneMinusDstAlpha = 0x0305;
inline constexpr uint32_t kDstColor = 0x0306;
inline constexpr uint32_t kOneMinusDstColor = 0x0307;
// Normal drawing of premultiplied pictures.
inline constexpr BlendFunc kPremultiplied{kOne, kOneMinusSrcAlpha};
inline constexpr BlendFunc kAdditive{kSrcAlpha, kOne};
}  // namespace blend

class Texture {
  public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
            bool placeholder = false);
    // An empty texture for drawing into (render textures).
    static std::shared_ptr<Texture> makeTarget(int width, int height);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool isPlaceholder() const { return placeholder_; }
    bool isTarget() const { return target_; }
    // Unique for the life of the process; the renderer batches by it.
    uint64_t id() const { return id_; }

    // The renderer's own object for this texture (uploaded picture or framebuffer).
    mutable std::shared_ptr<void> gpu;

  private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    bool placeholder_ = false;
    bool target_ = false;
    uint64_t id_ = 0;
};

}  // namespace engine
