// The browser's inflater (InflateStb.cpp), which reads a particle file's embedded picture there
// and nowhere else. Two checks per input: the bytes as a damaged stream, which must fail cleanly
// or stay within the output limit; and the bytes as a picture's content, packed by zlib in both
// framings, which must come back exactly (the desktop's zlib and the browser's stb agree).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/particles/EmbeddedImage.h"

namespace {

// Far above any embedded picture, far below what would slow the fuzzer down.
constexpr size_t kMaxOutput = 4u << 20;

// 15: the largest window; +16 asks for the gzip framing.
std::vector<uint8_t> pack(const uint8_t* data, size_t size, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        std::abort();
    }
    std::vector<uint8_t> packed(deflateBound(&stream, size));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using engine::particles::inflateCompressed;
    if (auto out = inflateCompressed(std::vector<uint8_t>(data, data + size), kMaxOutput)) {
        if (out->size() > kMaxOutput) std::abort();
    }
    const std::vector<uint8_t> content(data, data + size);
    for (int windowBits : {15, 15 + 16}) {
        auto back = inflateCompressed(pack(data, size, windowBits), kMaxOutput);
        if (!back || *back != content) std::abort();
    }
    return 0;
}
