/*
 * Loads and saves RGBA pictures through stb, shrinks them by averaging blocks, and compares two of
 * them pixel by pixel. The code relies on four bytes a pixel in rows without padding, which
 * loading forces whatever the file holds. A comparison also builds a picture marking where the two
 * differ.
 */
#include "tests/game/PictureCompare.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace picturecompare {

std::optional<Picture> loadPng(const std::string& file) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    // Copies the pixels into the vector, so stb's buffer can be freed straight after; the cast
    // keeps the size from being multiplied as int.
    Picture picture{w, h, {pixels, pixels + static_cast<size_t>(w) * h * 4}};
    stbi_image_free(pixels);
    return picture;
}

bool savePng(const std::string& file, const Picture& picture) {
    return stbi_write_png(file.c_str(), picture.width, picture.height, 4, picture.rgba.data(),
                          picture.width * 4) != 0;
}

Picture reduce(const Picture& picture, int factor) {
    // Integer division drops the ragged edge: 10 pixels at factor 4 give 2. The factor must be
    // above zero.
    Picture out{picture.width / factor, picture.height / factor, {}};
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    for (int dx = 0; dx < factor; ++dx) {
                        const size_t at = (static_cast<size_t>(y * factor + dy) * picture.width +
                                           x * factor + dx) *
                                              4 +
                                          c;
                        sum += picture.rgba[at];
                    }
                }
                // Adding half the divisor rounds to nearest: at factor 2 a sum of 10 gives (10 +
                // 2) / 4 = 3, where plain division gives 2.
                out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<uint8_t>((sum + factor * factor / 2) / (factor * factor));
            }
        }
    }
    return out;
}

Difference compare(const Picture& actual, const Picture& reference) {
    Difference d;
    d.sameSize = actual.width == reference.width && actual.height == reference.height;
    // The map stays empty and worst stays 0 here, which is why same() asks for sameSize too.
    if (!d.sameSize) return d;
    d.map = reference;
    size_t off = 0;
    const size_t pixels = static_cast<size_t>(actual.width) * actual.height;
    for (size_t p = 0; p < pixels; ++p) {
        int worstHere = 0;
        for (int c = 0; c < 4; ++c) {
            worstHere =
                std::max(worstHere, std::abs(actual.rgba[p * 4 + c] - reference.rgba[p * 4 + c]));
        }
        d.worst = std::max(d.worst, worstHere);
        uint8_t* m = &d.map.rgba[p * 4];
        // One differing channel, alpha included, is enough to count the pixel and paint it red.
        if (worstHere > 0) {
            ++off;
            m[0] = 255, m[1] = 0, m[2] = 0, m[3] = 255;
        } else {
            for (int c = 0; c < 3; ++c) m[c] = static_cast<uint8_t>(m[c] / 4);
            m[3] = 255;
        }
    }
    // Two empty pictures count as the same, without dividing by zero.
    d.fraction = pixels ? static_cast<double>(off) / static_cast<double>(pixels) : 0;
    return d;
}

}  // namespace picturecompare
