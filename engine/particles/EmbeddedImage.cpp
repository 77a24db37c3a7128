/*
 * Turns the base64 text of an embedded picture into PNG bytes. The text is decoded first; bytes
 * that already start with the PNG signature are returned as they are, and others go to
 * inflateCompressed. A failure at either stage reaches the caller as an empty optional.
 */
#include "engine/particles/EmbeddedImage.h"

#include <algorithm>
#include <array>

namespace engine::particles {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int bitCount = 0;
    bool padding = false;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int digit = base64Digit(c);
        // A digit after '=' is refused, so padding can only stand at the end of the text.
        if (digit < 0 || padding) return std::nullopt;
        // bits holds just the bits not yet written out. "TWFu" gives digits 19, 22, 5 and 46:
        // after the second, 12 bits are held, 8 leave as 77 and 4 stay; 97 and 110 follow.
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<uint8_t>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    // A lone leftover digit carries fewer than 8 bits: the text was cut short.
    if (bitCount >= 6) return std::nullopt;
    return out;
}

std::optional<std::vector<uint8_t>> unpackEmbeddedImage(std::string_view base64) {
    auto packed = decodeBase64(base64);
    if (!packed || packed->empty()) return std::nullopt;
    if (packed->size() >= kPngSignature.size() &&
        std::equal(kPngSignature.begin(), kPngSignature.end(), packed->begin())) {
        return packed;
    }
    return inflateCompressed(*packed);
}

}  // namespace engine::particles
