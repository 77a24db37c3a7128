// inflateCompressed for builds without zlib (the browser): stb_image's raw inflate, with the
// gzip and zlib framing read here and their checksums (CRC-32, Adler-32) checked here, since stb
// checks neither. A damaged stream fails cleanly, as it does with zlib.
#include <stb/stb_image.h>

#include <cstdlib>
#include <memory>

#include "engine/particles/EmbeddedImage.h"

namespace engine::particles {
namespace {

// Works bit by bit, lowest first, without a table. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
uint32_t crc32(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Reducing both sums at every byte keeps them from overflowing. The single byte 97 gives a = 98
// and b = 98, so 0x00620062.
uint32_t adler32(const std::vector<uint8_t>& bytes) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : bytes) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// The byte order of the gzip trailer.
uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The byte order of the zlib checksum.
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Where the deflate data of a gzip member starts (after the optional fields), or 0 when the
// header is damaged.
size_t gzipPayloadStart(const std::vector<uint8_t>& packed) {
    constexpr uint8_t kExtra = 4, kName = 8, kComment = 16, kHeaderCrc = 2;
    // 18 bytes are the fixed 10-byte header plus the 8-byte trailer; method 8 is deflate.
    if (packed.size() < 18 || packed[2] != 8) return 0;
    uint8_t flags = packed[3];
    size_t at = 10;
    if (flags & kExtra) {
        if (at + 2 > packed.size()) return 0;
        // Skips the two length bytes and the data they count: a length of 6 moves at from 10 to
        // 18.
        at += 2 + (size_t(packed[at]) | size_t(packed[at + 1]) << 8);
    }
    // The name comes before the comment, and each ends with a zero byte that the last ++at steps
    // over. An unterminated field pushes at past the end, which the final check catches.
    for (uint8_t field : {kName, kComment}) {
        if (!(flags & field)) continue;
        while (at < packed.size() && packed[at] != 0) ++at;
        ++at;
    }
    if (flags & kHeaderCrc) at += 2;
    // The trailer must still fit after the payload, so inflateGzip can subtract without wrapping
    // below zero. A valid start is at least 10, which leaves 0 free to mean failure.
    return at + 8 <= packed.size() ? at : 0;
}

// stb refuses to decode a code while fewer than 16 bits of input are left, even one that fits
// in them: a stream whose last codes sit in its final bytes would fail. So it is handed the
// checksum trailer too, as bits to look ahead into; it stops at the final block all the same.
std::optional<std::vector<uint8_t>> inflateRaw(const uint8_t* data, size_t size, size_t maxOutput) {
    int length = 0;
    // stb hands over a malloc'd buffer; the deleter frees it on every return, after the bytes are
    // copied into the vector.
    std::unique_ptr<char, decltype(&std::free)> out(
        stbi_zlib_decode_noheader_malloc(reinterpret_cast<const char*>(data),
                                         static_cast<int>(size), &length),
        &std::free);
    if (!out || length < 0 || static_cast<size_t>(length) > maxOutput) return std::nullopt;
    auto* bytes = reinterpret_cast<const uint8_t*>(out.get());
    return std::vector<uint8_t>(bytes, bytes + length);
}

std::optional<std::vector<uint8_t>> inflateGzip(const std::vector<uint8_t>& packed,
                                                size_t maxOutput) {
    size_t start = gzipPayloadStart(packed);
    if (start == 0) return std::nullopt;
    const uint8_t* trailer = packed.data() + packed.size() - 8;
    auto out = inflateRaw(packed.data() + start, packed.size() - start, maxOutput);
    if (!out || crc32(*out) != littleEndian32(trailer) ||
        static_cast<uint32_t>(out->size()) != littleEndian32(trailer + 4)) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<uint8_t>> inflateZlib(const std::vector<uint8_t>& packed,
                                                size_t maxOutput) {
    bool header = packed.size() >= 6 && (packed[0] & 0x0F) == 8 &&
                  (packed[0] << 8 | packed[1]) % 31 == 0 && !(packed[1] & 0x20);
    if (!header) return std::nullopt;
    auto out = inflateRaw(packed.data() + 2, packed.size() - 2, maxOutput);
    if (!out || adler32(*out) != bigEndian32(packed.data() + packed.size() - 4)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> inflateCompressed(const std::vector<uint8_t>& packed,
                                                      size_t maxOutput) {
    // The two gzip magic bytes decide; anything else is tried as zlib, which checks its own
    // header.
    bool gzip = packed.size() >= 2 && packed[0] == 0x1F && packed[1] == 0x8B;
    return gzip ? inflateGzip(packed, maxOutput) : inflateZlib(packed, maxOutput);
}

}  // namespace engine::particles
