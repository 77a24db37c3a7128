// A picture the renderer can draw: RGBA8 pixels with premultiplied alpha (row 0 at the top),
// or an empty render target. The renderer keeps its GPU object in `gpu`; everything else in
// the engine works without a renderer, so sizes are known in tests without a GL context.
#pragma once

#include <cstdint>
#include <functional>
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
    // The destination's alpha stays as it is (the window's is always opaque).
    bool keepsAlpha = false;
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
// An opaque picture at full opacity replaces what is under it: no blending needed.
inline constexpr BlendFunc kOpaque{kOne, kZero};
// Whether a transparent black source leaves the destination as it is under this blend.
constexpr bool keepsDestinationUnderClear(BlendFunc blend) {
    return blend.dst == kOne || blend.dst == kOneMinusSrcAlpha || blend.dst == kOneMinusSrcColor;
}
}  // namespace blend

class Texture;

// A rectangle of a texture page (x, y, w, h) and the rectangle of the picture it shows
// (px, py, pw, ph), counted from the picture's top left. A piece may be stored smaller than it
// shows (a blurred shadow needs few pixels); the renderer's filtering scales it up.
struct PagePiece {
    int x = 0, y = 0, w = 0, h = 0;
    int px = 0, py = 0, pw = 0, ph = 0;
    bool opaque = false;  // every pixel it shows, and filters from, is opaque
};

// Where a picture lies on a texture page: its trimmed part as one piece, and, for a large and
// mostly transparent picture, the runs of bands it is drawn in instead, each its own piece
// anywhere on the page (the whole is then all zero: it is not on the page).
struct PageRegion {
    std::shared_ptr<Texture> page;
    PagePiece whole;
    std::vector<PagePiece> parts;  // empty: drawn whole
};

class Texture : public std::enable_shared_from_this<Texture> {
  public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
            bool placeholder = false);
    // An empty texture for drawing into (render textures).
    static std::shared_ptr<Texture> makeTarget(int width, int height);
    // A picture of width x height drawn from part of a page; it holds no pixels of its own.
    static std::shared_ptr<Texture> makeRegion(std::string name, int width, int height,
                                               PageRegion region, bool opaque);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    bool isPlaceholder() const { return placeholder_; }
    bool isTarget() const { return target_; }
    // Null unless the picture lies on a page.
    const PageRegion* region() const { return region_ ? region_.get() : nullptr; }
    // Every pixel fully opaque (pictures stored without alpha, or with alpha 255 throughout).
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    // Pages give their decoded pixels back once the renderer holds them; nothing reads a
    // page's pixels afterwards (hit tests use boxes).
    void setReleasesPixelsOnceUploaded(bool releases) { releasesPixels_ = releases; }
    bool releasesPixelsOnceUploaded() const { return releasesPixels_; }
    void releasePixels() const { std::vector<uint8_t>().swap(pixels_); }
    // Where pixels given back can be had again (a page decodes its file anew), for a renderer
    // whose copy went with a lost GPU context. They are made on demand and not kept.
    using PixelSource = std::function<std::vector<uint8_t>()>;
    void setPixelSource(PixelSource source) { source_ = std::move(source); }
    // The pixels again from the source; empty without one or when it fails.
    std::vector<uint8_t> pixelsAgain() const {
        return source_ ? source_() : std::vector<uint8_t>{};
    }
    // For render targets: the part drawn into since the last clear, in target pixels (y up);
    // everything outside it is transparent black. The engine's renderer keeps it up to date
    // (a new target starts empty); null when anything may be anywhere.
    struct Drawn {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    const Drawn* drawn() const { return drawnKnown_ ? &drawn_ : nullptr; }
    void addDrawn(Drawn part) const;
    void setDrawn(bool everywhere) const;

    // Bytes a renderer keeps for the picture once uploaded (RGBA8), 0 for regions.
    size_t residentBytes() const {
        return region_ ? 0 : static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4;
    }
    // Unique for the life of the process; the renderer batches by it.
    uint64_t id() const { return id_; }

    // The renderer's own object for this texture (uploaded picture or framebuffer).
    mutable std::shared_ptr<void> gpu;

  private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    mutable std::vector<uint8_t> pixels_;  // gone once a page is uploaded
    bool placeholder_ = false;
    bool target_ = false;
    bool opaque_ = false;
    bool releasesPixels_ = false;
    std::shared_ptr<const PageRegion> region_;
    PixelSource source_;
    mutable Drawn drawn_;
    mutable bool drawnKnown_ = false;
    uint64_t id_ = 0;
};

}  // namespace engine
