// The browser build inflates embedded particle pictures with stb instead of zlib, reading the
// gzip and zlib framing and checking the checksums itself. Here it runs natively against
// streams zlib made, so both builds are held to the same answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/particles/EmbeddedImage.h"

namespace {

using Bytes = std::vector<uint8_t>;
using engine::particles::inflateCompressed;

Bytes sample() {
    Bytes bytes(5000);
    uint32_t state = 12345;
    for (auto& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>((state >> 16) % 7);  // compressible, not trivial
    }
    return bytes;
}

// What a gzip header may carry besides the stream.
struct GzipFields {
    const char* name = nullptr;
    const char* comment = nullptr;
    const char* extra = nullptr;
    bool headerCrc = false;
};

// windowBits 15 makes a zlib stream, 31 a gzip one, whose header may carry more fields.
Bytes deflateWith(const Bytes& data, int windowBits, const char* gzipName = nullptr,
                  GzipFields fields = {}) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    gz_header header{};
    if (gzipName) fields.name = gzipName;
    if (fields.name || fields.comment || fields.extra || fields.headerCrc) {
        header.name = reinterpret_cast<Bytef*>(const_cast<char*>(fields.name));
        header.comment = reinterpret_cast<Bytef*>(const_cast<char*>(fields.comment));
        if (fields.extra) {
            header.extra = reinterpret_cast<Bytef*>(const_cast<char*>(fields.extra));
            header.extra_len = static_cast<uInt>(std::string(fields.extra).size());
        }
        header.hcrc = fields.headerCrc;
        deflateSetHeader(&stream, &header);
    }
    Bytes out(deflateBound(&stream, data.size()) + 64);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(InflateStb, ReadsWhatZlibWrote) {
    const Bytes data = sample();
    for (const Bytes& packed :
         {deflateWith(data, 15), deflateWith(data, 31), deflateWith(data, 31, "picture.png")}) {
        auto out = inflateCompressed(packed);
        ASSERT_TRUE(out);
        EXPECT_EQ(*out, data);
    }
}

// Every optional field of a gzip header is stepped over, alone and together.
TEST(InflateStb, ReadsPastEveryFieldOfAGzipHeader) {
    const Bytes data = sample();
    const struct {
        const char* what;
        GzipFields fields;
    } cases[] = {
        {"a comment", {nullptr, "made for a test", nullptr, false}},
        {"extra bytes", {nullptr, nullptr, "AB\x04\x00wxyz", false}},
        {"a header checksum", {nullptr, nullptr, nullptr, true}},
        {"all of them", {"p.png", "a comment", "XY\x02\x00ok", true}},
    };
    for (const auto& c : cases) {
        auto out = inflateCompressed(deflateWith(data, 31, nullptr, c.fields));
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(*out, data) << c.what;
    }
    // Another compression method than deflate is no stream of ours.
    Bytes other = deflateWith(data, 31);
    other[2] = 9;
    EXPECT_FALSE(inflateCompressed(other));
}

// Short streams end in codes shorter than the 16 bits stb reads ahead: the checksum after them
// gives it room, as the fuzzer found (the first bytes a zlib stream of its own).
TEST(InflateStb, ReadsShortStreamsToTheirLastCode) {
    for (const Bytes& data : {Bytes{}, Bytes{'x'}, Bytes{0x78, 0x01, 0x03, 0, 0, 0, 0, 0x01}}) {
        for (int windowBits : {15, 31}) {
            auto out = inflateCompressed(deflateWith(data, windowBits));
            ASSERT_TRUE(out) << data.size() << " bytes, windowBits " << windowBits;
            EXPECT_EQ(*out, data);
        }
    }
}

TEST(InflateStb, DamagedStreamsGiveNothing) {
    const Bytes data = sample();
    struct Case {
        const char* what;
        Bytes packed;
    };
    auto flipped = [](Bytes b, size_t fromEnd) {
        b[b.size() - fromEnd] ^= 0x40;
        return b;
    };
    auto cut = [](Bytes b) {
        b.resize(b.size() / 2);
        return b;
    };
    const Bytes zlib = deflateWith(data, 15), gzip = deflateWith(data, 31);
    const Case cases[] = {
        {"zlib Adler-32 wrong", flipped(zlib, 1)},
        {"gzip CRC-32 wrong", flipped(gzip, 8)},
        {"gzip length wrong", flipped(gzip, 2)},
        {"zlib cut short", cut(zlib)},
        {"gzip cut short", cut(gzip)},
        {"not a stream", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!'}},
        {"empty", Bytes{}},
        {"gzip header alone", Bytes(gzip.begin(), gzip.begin() + 10)},
    };
    for (const Case& c : cases) EXPECT_FALSE(inflateCompressed(c.packed)) << c.what;
}

TEST(InflateStb, LargerThanAllowedGivesNothing) {
    EXPECT_FALSE(inflateCompressed(deflateWith(sample(), 15), 4000));
    EXPECT_TRUE(inflateCompressed(deflateWith(sample(), 15), 5000));
}

}  // namespace
