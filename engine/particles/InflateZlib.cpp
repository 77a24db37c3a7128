// inflateCompressed over zlib, for the builds that have it (desktop, headless, Android).
#include <zlib.h>

#include <array>

#include "engine/particles/EmbeddedImage.h"

namespace engine::particles {

std::optional<std::vector<uint8_t>> inflateCompressed(const std::vector<uint8_t>& packed,
                                                      size_t maxOutput) {
    z_stream stream{};
    // 15 + 32: the largest window, and let zlib recognise a gzip or a zlib header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::vector<uint8_t> out;
    std::array<uint8_t, 16384> chunk;
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - stream.avail_out));
        if (out.size() > maxOutput) status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace engine::particles
