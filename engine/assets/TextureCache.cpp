#include "engine/assets/TextureCache.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/assets/AssetLocator.h"

namespace engine {

namespace {

constexpr int kPlaceholderSize = 64;
constexpr int kPlaceholderCell = 8;
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Adding 127 rounds to the nearest value instead of down: channel 2 at alpha 200 gives 527 / 255 =
// 2, where 400 / 255 would give 1. Alpha 255 returns the channel unchanged.
uint8_t premultiply(uint8_t channel, uint8_t alpha) {
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

// Each of the high bytes is widened to unsigned first, because a plain uint8_t promotes to int and
// 0x80 << 24 does not fit there.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

std::string sizeText(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Walks the chunks before stb_image sees the file: the desktop's stb_image reads every format it
// knows, trusts the size in the header, and does undefined pointer arithmetic on an image data
// chunk of length 0 that comes before any data. Empty when the file may be decoded.
std::string checkPng(const uint8_t* data, size_t size, size_t budget, int& width, int& height) {
    if (size < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), data)) {
        return "not a PNG picture";
    }
    bool sawData = false;
    for (size_t at = kPngSignature.size();;) {
        // A chunk takes 12 bytes besides its body: length, type and checksum, 4 each. The
        // subtraction cannot wrap, since the check on length below keeps at from passing size.
        if (size - at < 12) return "PNG cut short";
        uint32_t length = bigEndian32(data + at);
        std::string_view type(reinterpret_cast<const char*>(data + at + 4), 4);
        // Compared by subtraction, because adding 12 to a length near the top of 32 bits could
        // overflow where size_t is that narrow.
        if (length > size - at - 12) return "PNG chunk runs past the end";
        const uint8_t* body = data + at + 8;
        if (at == kPngSignature.size()) {
            if (type != "IHDR" || length != 13) return "PNG does not start with its header";
            uint32_t w = bigEndian32(body), h = bigEndian32(body + 4);
            if (w == 0 || h == 0) return "PNG without pixels";
            if (w > TextureCache::kMaxSide || h > TextureCache::kMaxSide) {
                return sizeText(w, h) + " pixels, more than " +
                       sizeText(TextureCache::kMaxSide, TextureCache::kMaxSide);
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            // The side limit has to come first: it keeps this product at or below 4096 * 4096 * 4
            // = 67108864, which fits any 32-bit size_t.
            if (size_t{w} * h * 4 > budget) {
                return sizeText(w, h) + " pixels, past the budget for decoded pictures";
            }
        } else if (type == "IDAT") {
            if (length == 0 && !sawData) return "PNG image data starts with an empty chunk";
            // Once real data has been seen, a later empty chunk is let through.
            sawData = sawData || length > 0;
        } else if (type == "IEND") {
            return sawData ? "" : "PNG without image data";
        }
        // The header chunk, for instance, moves at from 8 to 8 + 12 + 13 = 33.
        at += 12 + size_t{length};
    }
}

std::shared_ptr<Texture> decodeWithin(const std::string& name, const uint8_t* data, size_t size,
                                      size_t budget, std::string& problem) {
    if (!data || size > static_cast<size_t>(std::numeric_limits<int>::max())) size = 0;
    int width = 0, height = 0, channels = 0;
    problem = checkPng(data, size, budget, width, height);
    if (!problem.empty()) return nullptr;
    stbi_uc* decoded = stbi_load_from_memory(data, static_cast<int>(size), &width, &height,
                                             &channels, STBI_rgb_alpha);
    if (!decoded) {
        problem = "not a readable PNG picture";
        return nullptr;
    }
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::vector<uint8_t> pixels(decoded, decoded + count);
    stbi_image_free(decoded);
    // A picture stored without alpha is opaque: premultiplying would change nothing (and costs a
    // noticeable part of a phone's start-up for a full-screen picture).
    const bool storedOpaque = channels == 1 || channels == 3;
    // An alpha channel that is 255 throughout makes the picture opaque too.
    // Full and no alpha, most of a picture's pixels, take no arithmetic: the first keeps its
    // colour, the second has none (the window's first frame waits for this loop).
    bool opaque = true;
    for (size_t i = 0; !storedOpaque && i < count; i += 4) {
        uint8_t alpha = pixels[i + 3];
        if (alpha == 255) continue;
        opaque = false;
        if (alpha == 0) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
            continue;
        }
        pixels[i] = premultiply(pixels[i], alpha);
        pixels[i + 1] = premultiply(pixels[i + 1], alpha);
        pixels[i + 2] = premultiply(pixels[i + 2], alpha);
    }
    auto texture = std::make_shared<Texture>(name, width, height, std::move(pixels));
    texture->setOpaque(opaque);
    return texture;
}

// A page's pixels decoded from its file again, for a renderer whose copy went with a lost GPU
// context; the page itself keeps none.
Texture::PixelSource decodedAgain(const std::string& file) {
    return [file] {
        std::vector<uint8_t> none;
        auto bytes = assets().read(file);
        if (!bytes) return none;
        std::string problem;
        auto texture =
            decodeWithin(file, bytes->data(), bytes->size(),
                         size_t{TextureCache::kMaxSide} * TextureCache::kMaxSide * 4, problem);
        if (!texture) {
            assets().reportBroken(file, problem);
            return none;
        }
        return texture->pixels();
    };
}

}  // namespace

TextureCache& textures() {
    return processTextures.get();
}

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    if (auto found = cache_.find(name); found != cache_.end()) return found->second;
    if (auto onPage = fromPage(name)) return onPage;
    std::shared_ptr<Texture> texture = decode(name);
    // Only decoded loose pictures count towards used_; placeholders do not. As cache_ is searched
    // first, a picture that fell back to its own file stays loose until clear().
    if (texture) {
        used_ += texture->pixels().size();
    } else {
        texture = placeholder(name);
    }
    // Failures are cached too, so a bad file is reported and decoded only once.
    cache_.emplace(name, texture);
    return texture;
}

std::shared_ptr<Texture> TextureCache::decode(const std::string& name) {
    auto bytes = assets().read(name);
    if (!bytes) return nullptr;
    std::string problem;
    // budget_ - used_ cannot wrap: a picture larger than what is left is refused, so used_ never
    // grows past budget_.
    auto texture = decodeWithin(name, bytes->data(), bytes->size(), budget_ - used_, problem);
    if (!texture) assets().reportBroken(name, problem);
    return texture;
}

// Reads the index on first use and again when the asset root changes, dropping what was known of
// the old root's regions and pages. References into the earlier index are dead after that.
const PageIndex& TextureCache::index() {
    const std::filesystem::path& root = assets().root();
    if (index_ && indexRoot_ == root) return *index_;
    regions_.clear();
    pages_.clear();
    brokenPages_.clear();
    indexRoot_ = root;
    // An empty index is stored before the read, so a missing or unreadable one is not tried again
    // on every lookup.
    index_.emplace();
    // A folder without an index draws every picture from its own file (mods, tests); a packaged
    // index that has gone is reported by the read below, and the pictures still draw.
    if (!assets().contains(PageIndex::kFile) && !assets().isPackaged(PageIndex::kFile)) {
        return *index_;
    }
    if (auto text = assets().read(PageIndex::kFile)) {
        std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
        index_ = PageIndex::parse(view, [](int line, const std::string& problem) {
            assets().reportBroken(PageIndex::kFile,
                                  "line " + std::to_string(line) + ": " + problem);
        });
    }
    return *index_;
}

std::shared_ptr<Texture> TextureCache::page(const std::string& file) {
    if (auto held = pages_[file].lock()) return held;
    if (brokenPages_.count(file)) return nullptr;
    auto texture = decode(file);
    // Pieces are checked against the page's size in the index: the picture must be that size.
    const PageIndex::PageSize* declared = index().pageSize(file);
    if (texture && (!declared || declared->width != texture->width() ||
                    declared->height != texture->height())) {
        assets().reportBroken(PageIndex::kFile,
                              file + " is " + std::to_string(texture->width()) + " x " +
                                  std::to_string(texture->height()) + " pixels, not the " +
                                  (declared ? std::to_string(declared->width) + " x " +
                                                  std::to_string(declared->height)
                                            : std::string("unlisted size")) +
                                  " the index gives");
        texture.reset();
    }
    if (!texture) {
        brokenPages_.insert(file);
        return nullptr;
    }
    texture->setReleasesPixelsOnceUploaded(true);
    texture->setPixelSource(decodedAgain(file));
    // Uploaded and let go one at a time: a scene's pages are never all held twice at once.
    if (prepare_) prepare_(*texture);
    if (texture->gpu) texture->releasePixels();
    pages_[file] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::fromPage(const std::string& name) {
    const PagePlace* place = index().find(name);
    if (!place) return nullptr;
    if (auto held = regions_[name].lock()) return held;
    // The index keeps every piece inside its page's listed size, and page() keeps only a page
    // of that size: the pieces lie on the page texture.
    auto pageTexture = page(place->page);
    if (!pageTexture) return nullptr;
    const PagePiece& whole = place->whole;
    if (whole.w == 0 && place->parts.empty()) {
        assets().reportBroken(PageIndex::kFile, name + " has neither a place nor parts");
        return nullptr;
    }
    PageRegion region{pageTexture, whole, place->parts};
    auto texture = Texture::makeRegion(name, place->fullWidth, place->fullHeight, std::move(region),
                                       whole.opaque);
    regions_[name] = texture;
    return texture;
}

// Resetting index_ makes the next lookup read the index afresh. used_ must return to zero together
// with cache_, whose pictures it counts. Textures that callers still hold survive.
void TextureCache::clear() {
    cache_.clear();
    regions_.clear();
    pages_.clear();
    brokenPages_.clear();
    index_.reset();
    used_ = 0;
}

size_t TextureCache::residentBytes() const {
    size_t bytes = 0;
    for (const auto& [name, texture] : cache_) bytes += texture->residentBytes();
    // Regions are left out because their pixels lie on the pages counted here.
    for (const auto& [file, page] : pages_) {
        if (auto held = page.lock()) bytes += held->residentBytes();
    }
    return bytes;
}

std::shared_ptr<Texture> TextureCache::decodePng(const std::string& name, const uint8_t* data,
                                                 size_t size, std::string* problem) {
    std::string why;
    // This limit equals the largest picture the side check admits, so here the budget refuses
    // nothing.
    auto texture = decodeWithin(name, data, size, size_t{kMaxSide} * kMaxSide * 4, why);
    if (problem) *problem = why;
    return texture;
}

std::shared_ptr<Texture> TextureCache::placeholder(const std::string& name) {
    std::vector<uint8_t> pixels(kPlaceholderSize * kPlaceholderSize * 4);
    for (int y = 0; y < kPlaceholderSize; ++y) {
        for (int x = 0; x < kPlaceholderSize; ++x) {
            // Cells are 8 pixels wide: x 0 to 7 in the top row gives 0 + 0, even and magenta,
            // while x 8 gives 1 + 0, odd and white. Only the green channel differs between the
            // two.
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

}  // namespace engine
