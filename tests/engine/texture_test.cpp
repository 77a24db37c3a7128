// Pictures and text as the game loads them: PNG decoding with premultiplied alpha, the
// placeholder for missing and damaged files (reported once, naming the file), and text
// rasterized with the packaged font.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/Sha256.h"
#include "engine/assets/TextRasterizer.h"
#include "engine/assets/TextureCache.h"
#include "engine/log/Log.h"
#include "engine/platform/Screenshot.h"
#include "tests/support/FreshRuntime.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// TextRasterizerTest installs this copy, while the damaged fonts start from packagedFont(), read
// from the packaged assets. GlyphBoxShortOfItsOutlineIsDrawnWhole compares pictures from both, so
// the two files have to draw the same glyphs.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// Rows are packed with no padding, so the data must hold w * h * channels bytes. With 3 channels
// the PNG is stored without alpha, which is how the tests get a picture that is opaque by its
// format.
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int w, int h, int channels = 4) {
    std::vector<uint8_t> bytes;
    // The lambda captures nothing so that it converts to the plain function pointer
    // stb_image_write takes; the vector to fill travels through the context pointer instead.
    // Appending keeps the result right however many pieces the encoder hands over.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* begin = static_cast<uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    stbi_write_png_to_func(append, &bytes, w, h, channels, rgba.data(), w * channels);
    return bytes;
}

// Replaces a file already there. The parent folder has to exist, so tests that write into a
// subfolder create it first.
void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A temporary asset folder and a capture of the event lines, on a fresh runtime.
class AssetFolderTest : public testsupport::FreshRuntime {
  protected:
    // Leaves the test with an empty asset folder as the root and an empty lines_. A derived
    // fixture calls this first, because it writes its fonts into folder_.
    void SetUp() override {
        // A parameterised test's name holds a '/', which would leave its parent folder behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test is named like "GivesPlaceholderReportedOnceByName/tga"; with the
        // slash turned into a dash the name is one folder, which TearDown's single remove_all
        // takes away whole.
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id too: the same test may run in another build on the machine at once.
        folder_ = fs::temp_directory_path() /
                  ("booboo-assets-" + std::to_string(::getpid()) + "-" + name);
        // A run that was killed before TearDown may have left files under the same process id, and
        // these would be found as assets.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        assets().setRoot(folder_);
        // Every event line is kept, not just warnings, so an empty lines_ means that nothing at
        // all was reported since this point.
        events().setSink([this](const std::string& line) { lines_.push_back(line); });
    }
    // The runtime goes first, while the folder it was pointed at still exists.
    void TearDown() override {
        FreshRuntime::TearDown();
        fs::remove_all(folder_);
    }
    // Counts lines, not occurrences: a line holding the text twice counts once. Tests pair it with
    // lines_.size() to show that the one line reported is the one that names the file.
    int linesMentioning(const std::string& text) const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    fs::path folder_;
    std::vector<std::string> lines_;
};

using TextureCacheTest = AssetFolderTest;

TEST_F(TextureCacheTest, DecodesPngAndPremultipliesAlpha) {
    std::vector<uint8_t> rgba = {255, 0,   0,   255,   // opaque red
                                 255, 255, 255, 128,   // half-transparent white
                                 200, 100, 50,  0,     // invisible colour
                                 10,  20,  30,  255};  // opaque, row 1
    writeFile(folder_ / "tiny.png", encodePng(rgba, 3, 1));
    // One pixel wide and two high, so the second pixel can only come from the second row; a
    // decoder that flipped the picture would put 4 first.
    writeFile(folder_ / "tall.png", encodePng({1, 2, 3, 255, 4, 5, 6, 255}, 1, 2));

    auto tiny = textures().get("tiny.png");
    ASSERT_EQ(tiny->width(), 3);
    ASSERT_EQ(tiny->height(), 1);
    EXPECT_FALSE(tiny->isPlaceholder());
    EXPECT_EQ(tiny->name(), "tiny.png");
    // White at alpha 128 becomes 255 * 128 / 255 = 128 in each colour, and the invisible pixel
    // loses its colour altogether: 200 * 0 / 255 = 0.
    std::vector<uint8_t> expected = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0};
    EXPECT_EQ(tiny->pixels(), expected);

    auto tall = textures().get("tall.png");
    ASSERT_EQ(tall->height(), 2);
    EXPECT_EQ(tall->pixels()[0], 1) << "row 0 is the top row of the file";
    // Byte 4 is the start of row 1, since a row here is one pixel of four bytes.
    EXPECT_EQ(tall->pixels()[4], 4);
    EXPECT_TRUE(lines_.empty());
}

// Every colour value under every alpha, against the nearest whole value of c * a / 255; only a
// picture whose alpha is 255 throughout is opaque, and one stored without alpha is left as it is.
TEST_F(TextureCacheTest, PremultipliesEveryValueToTheNearestAndTellsOpaquePictures) {
    // Builds a 256 x 256 picture whose row is the alpha and whose column is the value, so every
    // pair of the two occurs once in the red channel. Green runs the other way and blue at half
    // the rate, so swapped channels would show.
    std::vector<uint8_t> rgba;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int value = 0; value < 256; ++value) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(255 - value),
                                     static_cast<uint8_t>(value / 2), static_cast<uint8_t>(alpha)});
        }
    }
    writeFile(folder_ / "all.png", encodePng(rgba, 256, 256));
    auto all = textures().get("all.png");
    ASSERT_EQ(all->pixels().size(), rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        // Setting the two lowest bits of an index gives the alpha byte of the same pixel: for byte
        // 5, 5 | 3 = 7.
        uint8_t alpha = rgba[i | 3];
        // The alpha byte itself is stored unchanged. For a colour of 200 under alpha 128 the exact
        // value is 100.39, so 100 is expected. No product falls halfway between two whole numbers,
        // because 255 is odd, so the direction of rounding a tie does not matter.
        long expected = i % 4 == 3 ? alpha : std::lround(rgba[i] * alpha / 255.0);
        ASSERT_EQ(all->pixels()[i], expected) << "byte " << i;
    }
    EXPECT_FALSE(all->isOpaque());

    std::vector<uint8_t> solid(rgba.end() - 256 * 4, rgba.end());  // the row of alpha 255
    writeFile(folder_ / "solid.png", encodePng(solid, 256, 1));
    EXPECT_TRUE(textures().get("solid.png")->isOpaque());
    // The alpha of pixel 200, at byte 803. One pixel a single step below 255 has to be enough to
    // make the picture not opaque.
    solid[4 * 200 + 3] = 254;
    writeFile(folder_ / "almost.png", encodePng(solid, 256, 1));
    EXPECT_FALSE(textures().get("almost.png")->isOpaque());

    std::vector<uint8_t> rgb = {200, 100, 50, 1, 2, 3};
    writeFile(folder_ / "rgb.png", encodePng(rgb, 2, 1, 3));
    auto opaque = textures().get("rgb.png");
    EXPECT_TRUE(opaque->isOpaque());
    // Three bytes a pixel in the file become four in memory, with 255 filled in as alpha, and the
    // colours come through untouched.
    EXPECT_EQ(opaque->pixels(), (std::vector<uint8_t>{200, 100, 50, 255, 1, 2, 3, 255}));
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextureCacheTest, SamePictureIsDecodedOnce) {
    writeFile(folder_ / "a.png", encodePng({1, 2, 3, 255}, 1, 1));
    // Compares the two handles, not the pixels: both calls must give the very same texture. The
    // first result is still held while the second is fetched, as both live to the end of the
    // statement.
    EXPECT_EQ(textures().get("a.png"), textures().get("a.png"));
}

// A failed load is remembered like a good one: the second request returns the same placeholder and
// adds no line. Without that, a picture asked for on every frame would fill the log.
TEST_F(TextureCacheTest, MissingFileGivesPlaceholderReportedOnceByName) {
    auto first = textures().get("nowhere/ghost.png");
    auto second = textures().get("nowhere/ghost.png");
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->height(), 64);
    EXPECT_EQ(first, second);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning("nowhere/ghost.png"), 1);
    EXPECT_EQ(linesMentioning("warning"), 1);
}

TEST_F(TextureCacheTest, PlaceholderIsAMagentaAndWhiteCheckerboard) {
    // Made directly, without a cache or a file, so nothing is reported here.
    auto p = TextureCache::placeholder("x.png");
    auto pixel = [&](int x, int y) {
        const uint8_t* q = &p->pixels()[(static_cast<size_t>(y) * p->width() + x) * 4];
        return Color4B{q[0], q[1], q[2], q[3]};
    };
    Color4B corner = pixel(0, 0);
    // The far end of the top row. It differs from the first corner as long as the row holds an
    // even number of squares, so a change to the size or the squares can break this test.
    Color4B neighbour = pixel(p->width() - 1, 0);
    EXPECT_NE(corner, neighbour);
    // Which of the two colours comes first is left open; both must be opaque, and exactly magenta
    // or white.
    for (Color4B c : {corner, neighbour}) {
        EXPECT_TRUE(c == (Color4B{255, 0, 255, 255}) || c == (Color4B{255, 255, 255, 255}));
    }
}

TEST_F(TextureCacheTest, ScreenshotRoundTripsThroughTheDecoder) {
    // Every alpha is 255, so premultiplying changes nothing and the decoded bytes can be compared
    // with the written ones directly.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255};
    ASSERT_TRUE(writePng(folder_ / "shot.png", rgba, 2, 2));
    auto shot = textures().get("shot.png");
    ASSERT_EQ(shot->width(), 2);
    EXPECT_EQ(shot->pixels(), rgba);
}

TEST_F(TextureCacheTest, ScreenshotIntoAMissingFolderFailsWithOneLine) {
    // Sixteen bytes, enough for 2 x 2. The first call fails on its folder, the second because 3 x
    // 3 would need 36 bytes and must be refused before anything reads past the buffer.
    std::vector<uint8_t> rgba(4 * 4, 255);
    EXPECT_FALSE(writePng(folder_ / "no-such-dir" / "shot.png", rgba, 2, 2));
    EXPECT_FALSE(writePng(folder_ / "short.png", rgba, 3, 3));
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(linesMentioning("no-such-dir/shot.png"), 1);
    EXPECT_EQ(linesMentioning("short.png"), 1);
}

// One damaged file. The name serves as the file's name and as the ending of the test's name, so it
// has to be unique and made of letters, digits and underscores, as GoogleTest demands.
struct BadBytes {
    const char* name;
    std::vector<uint8_t> bytes;
    // Compared with the decoder's reason word for word, so it also pins which check refuses the
    // bytes when more than one could.
    std::string why;  // the reason reported
};

class DamagedPictureTest : public AssetFolderTest,
                           public ::testing::WithParamInterface<BadBytes> {};

// Decodes the bytes directly for the reason, then loads the same file twice through the cache. The
// single line counted at the end covers all three calls: the decoder on its own reports nothing,
// and the cache reports once.
TEST_P(DamagedPictureTest, GivesPlaceholderReportedOnceByName) {
    std::string file = std::string(GetParam().name) + ".png";
    writeFile(folder_ / file, GetParam().bytes);
    std::string why;
    EXPECT_EQ(TextureCache::decodePng(file, GetParam().bytes.data(), GetParam().bytes.size(), &why),
              nullptr);
    EXPECT_EQ(why, GetParam().why);
    EXPECT_TRUE(textures().get(file)->isPlaceholder());
    EXPECT_TRUE(textures().get(file)->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning(file), 1);
}

// Half of the file ends inside the image data chunk, after the header chunk, which is why the
// reason expected is a chunk running past the end and not a file cut short between chunks.
std::vector<uint8_t> truncatedPng() {
    std::vector<uint8_t> rgba(16 * 16 * 4, 200);
    auto png = encodePng(rgba, 16, 16);
    png.resize(png.size() / 2);
    return png;
}

// A PNG chunk without its length and checksum, which pngOf works out again from these two fields.
// A test can therefore change the data freely and still get a well-formed chunk.
struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks of a PNG the encoder wrote: IHDR, IDAT, IEND.
std::vector<Chunk> chunksOf(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    // Starts after the 8 bytes of signature. A chunk takes 12 bytes besides its data: length, type
    // and checksum, 4 each. The header chunk at 8 holds 13 bytes, so the next starts at 8 + 12 +
    // 13 = 33. The lengths are taken as they stand, so this is for whole files from the encoder.
    for (size_t at = 8; at + 12 <= png.size();) {
        // PNG stores numbers with the highest byte first.
        size_t length = size_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        auto data = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
        chunks.push_back({std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4), data),
                          {data, data + static_cast<std::ptrdiff_t>(length)}});
        at += 12 + length;
    }
    return chunks;
}

// The reverse of chunksOf: writes the signature, then every chunk with a fresh length and
// checksum. It does not mind the order, number or content of the chunks, since wrong ones are what
// the tests want.
std::vector<uint8_t> pngOf(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png.push_back(static_cast<uint8_t>(v >> shift));
    };
    for (const Chunk& c : chunks) {
        put32(static_cast<uint32_t>(c.data.size()));
        // The checksum covers the type and the data but not the length, so these two are joined
        // first and summed together.
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        png.insert(png.end(), typed.begin(), typed.end());
        put32(static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    }
    return png;
}

// A 4 x 4 picture's chunks with some changed.
std::vector<uint8_t> rechunked(const std::function<void(std::vector<Chunk>&)>& change) {
    // The change sees the header at index 0, the image data at 1 and the end chunk at 2. As pngOf
    // recomputes lengths and checksums, what the change did is the one thing wrong with the file,
    // and a refusal cannot come from a stale checksum.
    auto chunks = chunksOf(encodePng(std::vector<uint8_t>(4 * 4 * 4, 90), 4, 4));
    change(chunks);
    return pngOf(chunks);
}

const Chunk kEmptyData{"IDAT", {}};

std::vector<uint8_t> chunkPastTheEnd() {
    auto png = rechunked([](auto&) {});
    // The header chunk ends at 8 + 8 + 13 + 4 = 33, where the data chunk's four length bytes
    // begin; 3 more is the lowest of them. Behind the data there are just 16 bytes, its checksum
    // and the end chunk, so 100 more runs past the end. The data is small enough that the byte
    // does not wrap.
    png[8 + 8 + 13 + 4 + 3] += 100;  // the image data's length, after the signature and IHDR
    return png;
}

// An uncompressed 32-bit TGA, which stb_image reads as readily as a PNG.
std::vector<uint8_t> tga(int width, int height) {
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // TGA keeps its sides with the low byte first, the opposite of PNG.
    for (int side : {width, height}) {
        bytes.push_back(static_cast<uint8_t>(side & 0xFF));
        bytes.push_back(static_cast<uint8_t>(side >> 8));
    }
    bytes.push_back(32);
    bytes.push_back(8);
    // Fills in all the pixels the header promises, so the file is whole and is refused for its
    // format, not for its length.
    bytes.resize(bytes.size() + static_cast<size_t>(width) * height * 4, 0x7F);
    return bytes;
}

// A file that cannot be opened gives an empty vector and no error, so callers that depend on the
// content check its size.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The cases are built when the tests are registered, before any fixture exists, so they use no
// temporary folder. In the header chunk bytes 0 to 3 are the width and 4 to 7 the height, both 4
// here, so clearing byte 3 or 7 leaves a side of zero. The sizes 4097 x 1 and 1 x 4097 stand one
// pixel over the limit, each on its own side.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedPictureTest,
    ::testing::Values(
        BadBytes{"empty", {}, "not a PNG picture"},
        BadBytes{
            "garbage", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0, 1, 2}, "not a PNG picture"},
        BadBytes{"signature_only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, "PNG cut short"},
        BadBytes{
            "signature_a_byte_short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a}, "not a PNG picture"},
        BadBytes{"truncated", truncatedPng(), "PNG chunk runs past the end"},
        BadBytes{"tga", tga(4, 4), "not a PNG picture"},
        BadBytes{"wider_than_4096", encodePng(std::vector<uint8_t>(4097 * 4, 255), 4097, 1),
                 "4097 x 1 pixels, more than 4096 x 4096"},
        BadBytes{"taller_than_4096", encodePng(std::vector<uint8_t>(4097 * 4, 255), 1, 4097),
                 "1 x 4097 pixels, more than 4096 x 4096"},
        BadBytes{"no_width", rechunked([](auto& c) { c[0].data[3] = 0; }), "PNG without pixels"},
        BadBytes{"no_height", rechunked([](auto& c) { c[0].data[7] = 0; }), "PNG without pixels"},
        BadBytes{"header_a_byte_long", rechunked([](auto& c) { c[0].data.push_back(0); }),
                 "PNG does not start with its header"},
        BadBytes{"empty_data_chunk_first",
                 readFile(fs::path(BOOBOO_TEST_DATA) / "pictures" / "empty-idat-first.png"),
                 "PNG image data starts with an empty chunk"},
        BadBytes{"only_an_empty_data_chunk", rechunked([](auto& c) { c[1] = kEmptyData; }),
                 "PNG image data starts with an empty chunk"},
        BadBytes{"no_data_chunk", rechunked([](auto& c) { c.erase(c.begin() + 1); }),
                 "PNG without image data"},
        BadBytes{"no_end_chunk", rechunked([](auto& c) { c.pop_back(); }), "PNG cut short"},
        BadBytes{"data_not_compressed", rechunked([](auto& c) { c[1].data.assign(20, 7); }),
                 "not a readable PNG picture"},
        BadBytes{"header_not_first", rechunked([](auto& c) { std::swap(c[0], c[1]); }),
                 "PNG does not start with its header"},
        BadBytes{"chunk_past_the_end", chunkPastTheEnd(), "PNG chunk runs past the end"}),
    [](const auto& info) { return std::string(info.param.name); });

// PNGs the checks before decoding must let through.
TEST_F(TextureCacheTest, SoundPicturesNearTheLimitsDecode) {
    // The counterparts of the damaged pictures: 4096 is allowed where 4097 is not, and an empty
    // data chunk is refused only at the start of the image data.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
    };
    const Case cases[] = {
        {"4096_wide.png", encodePng(std::vector<uint8_t>(4096 * 4, 255), 4096, 1), 4096, 1},
        {"empty_data_chunk_last.png", rechunked([](auto& c) { c.insert(c.end() - 1, kEmptyData); }),
         4, 4},
        {"data_in_two_chunks.png", rechunked([](auto& c) {
             // The tail is copied before the first chunk is cut to 5 bytes; the other way round it
             // would be lost. The second chunk goes in directly behind the first, since PNG wants
             // the image data chunks in a row.
             Chunk second{"IDAT", {c[1].data.begin() + 5, c[1].data.end()}};
             c[1].data.resize(5);
             c.insert(c.begin() + 2, second);
         }),
         4, 4},
    };
    for (const Case& c : cases) {
        writeFile(folder_ / c.name, c.bytes);
        auto texture = textures().get(c.name);
        EXPECT_FALSE(texture->isPlaceholder()) << c.name;
        EXPECT_EQ(texture->width(), c.width) << c.name;
        EXPECT_EQ(texture->height(), c.height) << c.name;
    }
    // The message is evaluated just when the check fails, and then there is a first line to show.
    EXPECT_TRUE(lines_.empty()) << lines_[0];
}

TEST_F(TextureCacheTest, PictureBeyondTheBudgetIsReportedAndReplaced) {
    constexpr size_t kPicture = 16 * 16 * 4;
    // A cache of its own with room for 2 * 1024 = 2048 bytes, so the shared one keeps its budget.
    // The event lines still reach lines_.
    TextureCache cache(2 * kPicture);  // two fit exactly
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        writeFile(folder_ / name, encodePng(std::vector<uint8_t>(kPicture, 77), 16, 16));
    }
    EXPECT_FALSE(cache.get("a.png")->isPlaceholder());
    EXPECT_FALSE(cache.get("b.png")->isPlaceholder());
    // The first two stay in the cache although nobody holds them, and the third would bring the
    // total to 3072 bytes. It is refused rather than pushing another out, and the second request
    // adds no further line.
    EXPECT_TRUE(cache.get("c.png")->isPlaceholder());
    EXPECT_TRUE(cache.get("c.png")->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning("c.png"), 1);

    // Clearing has to forget the refusal as well as the pictures, or c.png would stay a
    // placeholder with the budget empty.
    cache.clear();
    EXPECT_FALSE(cache.get("c.png")->isPlaceholder()) << "clearing frees the budget";
}

// Counts the pixels with any alpha at all, faint edges included, by stepping through every fourth
// byte from the first alpha. Good for comparing pictures of the same text, not for judging how
// solid it looks.
int inkPixels(const Texture& t) {
    int count = 0;
    for (size_t i = 3; i < t.pixels().size(); i += 4) count += t.pixels()[i] > 0;
    return count;
}

// Text with the packaged font, copied from the system into the temporary asset folder.
class TextRasterizerTest : public AssetFolderTest {
  protected:
    void SetUp() override {
        // Has to come first, as it empties and creates the folder that the font is copied into.
        AssetFolderTest::SetUp();
        ASSERT_TRUE(fs::exists(kSystemFont))
            << "font missing (tools/setup.sh installs fonts-comfortaa): " << kSystemFont;
        fs::copy_file(kSystemFont, folder_ / kFallbackFontFile);
    }
    static LabelStyle style(float size = 32) {
        LabelStyle s;
        s.fontSize = size;
        return s;
    }
};

TEST_F(TextRasterizerTest, LongerTextGivesAWiderPicture) {
    auto one = rasterizeText("Hi", style());
    auto two = rasterizeText("Hi there", style());
    auto three = rasterizeText("Hi there, brave one", style());
    EXPECT_GT(one->width(), 0);
    EXPECT_LT(one->width(), two->width());
    EXPECT_LT(two->width(), three->width());
    EXPECT_GT(inkPixels(*one), 0);
    // A line's height comes from the font and not from its letters, so one line is as high as
    // another.
    EXPECT_EQ(one->height(), three->height());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextRasterizerTest, FontSizeIsThePictureHeight) {
    for (float size : {16.f, 32.f, 64.f}) {
        auto t = rasterizeText("Ag", style(size));
        EXPECT_NEAR(t->height(), size, 2) << size;
    }
}

// Nothing to draw is not a failure: the picture has no pixels but is not a placeholder, so callers
// have to cope with a size of zero.
TEST_F(TextRasterizerTest, EmptyTextIsZeroByZero) {
    auto t = rasterizeText("", style());
    EXPECT_EQ(t->width(), 0);
    EXPECT_EQ(t->height(), 0);
    EXPECT_FALSE(t->isPlaceholder());
}

// A size of zero or less is refused even though the font is there, and gives a placeholder one
// pixel wide. Half a pixel is a size like any other.
TEST_F(TextRasterizerTest, NoSizeGivesThePlaceholder) {
    for (float size : {0.f, -3.f}) {
        auto t = rasterizeText("Boo", style(size));
        EXPECT_TRUE(t->isPlaceholder()) << size;
        EXPECT_EQ(t->width(), 1) << size;
    }
    EXPECT_FALSE(rasterizeText("Boo", style(0.5f))->isPlaceholder());
}

TEST_F(TextRasterizerTest, PixelsArePremultipliedTextColour) {
    LabelStyle s = style();
    s.textColor = {255, 128, 0, 255};
    auto t = rasterizeText("Boo", s);
    const auto& px = t->pixels();
    bool sawSolid = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        // In premultiplied pixels no colour exceeds its alpha; a straight-alpha picture would
        // break this at the soft edges of the letters.
        ASSERT_LE(px[i], px[i + 3]);
        ASSERT_LE(px[i + 1], px[i + 3]);
        // Where a letter covers the pixel fully the text colour must come out exactly. Edge pixels
        // hold scaled values and are left to the two checks above.
        if (px[i + 3] == 255) {
            sawSolid = true;
            EXPECT_EQ(px[i + 1], 128);
            EXPECT_EQ(px[i + 2], 0);
        }
    }
    // Without a fully covered pixel the exact colour checks would not have run, and the test would
    // pass without testing them.
    EXPECT_TRUE(sawSolid);
}

TEST_F(TextRasterizerTest, ShadowAndGlowPadThePicture) {
    auto plain = rasterizeText("Boo", style());
    LabelStyle shadowed = style();
    shadowed.shadow = true;
    // Four to the right and three down: the picture grows by just these amounts, 4 in width and 3
    // in height, so that the shadow is not cut off.
    shadowed.shadowOffset = {4, -3};
    auto shadow = rasterizeText("Boo", shadowed);
    EXPECT_EQ(shadow->width(), plain->width() + 4);
    EXPECT_EQ(shadow->height(), plain->height() + 3);
    EXPECT_GT(inkPixels(*shadow), inkPixels(*plain));

    LabelStyle glowing = style();
    glowing.glow = true;
    glowing.glowColor = {255, 255, 0, 255};
    auto glow = rasterizeText("Boo", glowing);
    EXPECT_GT(glow->width(), plain->width());
    EXPECT_GT(glow->height(), plain->height());
    EXPECT_LE(glow->width(), plain->width() + 12) << "a few pixels each side";
    EXPECT_GT(inkPixels(*glow), inkPixels(*plain));
}

TEST_F(TextRasterizerTest, ShadowFallsDownAndRightForOffsetRightAndDown) {
    LabelStyle s = style();
    s.textColor = {255, 255, 255, 255};
    s.shadow = true;
    s.shadowColor = {0, 0, 0, 255};
    // The y axis points up here while the picture's rows count down, so -6 has to move the shadow
    // to higher rows.
    s.shadowOffset = {6, -6};  // design units, y up
    auto t = rasterizeText("I", s);
    // Centres of the white text and of the black shadow showing beside it, rows down.
    double textX = 0, textY = 0, shadowX = 0, shadowY = 0;
    int textCount = 0, shadowCount = 0;
    for (int y = 0; y < t->height(); ++y) {
        for (int x = 0; x < t->width(); ++x) {
            const uint8_t* p = &t->pixels()[(static_cast<size_t>(y) * t->width() + x) * 4];
            // Skips the half-covered edges, whose colours are premultiplied and would be taken for
            // shadow.
            if (p[3] < 250) continue;
            // Text is drawn over its shadow, so what counts as shadow is the part that shows
            // beside the letter, along with the few pixels where the two blend.
            bool white = p[0] > 225;
            (white ? textX : shadowX) += x;
            (white ? textY : shadowY) += y;
            ++(white ? textCount : shadowCount);
        }
    }
    ASSERT_GT(textCount, 0);
    ASSERT_GT(shadowCount, 0);
    // The offset is 6 pixels each way, but the text hides part of the shadow and shifts its
    // visible centre; 2 pixels are enough to prove the direction.
    EXPECT_GT(shadowX / shadowCount, textX / textCount + 2);
    EXPECT_GT(shadowY / shadowCount, textY / textCount + 2);
}

TEST_F(TextRasterizerTest, SystemFontNamesUseThePackagedFont) {
    LabelStyle system = style();
    system.fontName = "Arial Rounded MT Bold";
    LabelStyle packaged = style();
    packaged.fontName = kFallbackFontFile;
    // A name that is not a font file falls back to the packaged font with no warning, as the empty
    // lines_ shows. LabelPictureTest covers which names count as files.
    EXPECT_EQ(rasterizeText("Boo", system)->pixels(), rasterizeText("Boo", packaged)->pixels());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextRasterizerTest, MissingFontGivesPlaceholderReportedOnce) {
    fs::remove(folder_ / kFallbackFontFile);
    assets().setRoot(folder_ / "no-fonts-here");
    auto first = rasterizeText("Boo", style());
    auto second = rasterizeText("Boo", style());
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);
    // A magenta box as wide as the text would be, at six tenths of the size a character, and as
    // tall as the size: a label keeps its place in the layout. A size of nothing is one pixel.
    const struct {
        const char* text;
        float size;
        int width, height;
    } boxes[] = {{"Boo", 32, 58, 32}, {"Boo!", 10.5f, 26, 11}, {"Boo", 0, 1, 1}};
    // Both sides round up. "Boo" at 32 is 3 * 0.6 * 32 = 57.6, so 58 wide; "Boo!" at 10.5 is 4 *
    // 0.6 * 10.5 = 25.2, so 26 wide, and 11 high. Size 0 would give nothing and is raised to 1 x
    // 1.
    for (const auto& box : boxes) {
        auto t = rasterizeText(box.text, style(box.size));
        EXPECT_TRUE(t->isPlaceholder());
        EXPECT_EQ(t->width(), box.width) << box.text << " " << box.size;
        EXPECT_EQ(t->height(), box.height) << box.text << " " << box.size;
        // Plain magenta throughout, unlike the checkerboard that stands in for a picture.
        for (size_t i = 0; i < t->pixels().size(); i += 4) {
            ASSERT_EQ((Color4B{t->pixels()[i], t->pixels()[i + 1], t->pixels()[i + 2],
                               t->pixels()[i + 3]}),
                      (Color4B{255, 0, 255, 255}));
        }
    }
}

TEST_F(TextRasterizerTest, DamagedFontGivesPlaceholderReportedOnce) {
    assets().setRoot(folder_ / "damaged");
    fs::create_directories(folder_ / "damaged");
    // The file exists but is no font, so this goes through the refusal of the content and not
    // through the search for the file; the outcome must be the same.
    writeFile(folder_ / "damaged" / kFallbackFontFile, {'n', 'o', 'p', 'e'});
    EXPECT_TRUE(rasterizeText("Boo", style())->isPlaceholder());
    EXPECT_TRUE(rasterizeText("Boo", style())->isPlaceholder());
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);
}

// The fuzzer's way in: a font given as bytes draws as the same font by name; refused bytes give
// the placeholder, and nothing is reported for them.
TEST_F(TextRasterizerTest, FontBytesDrawAsTheFontByName) {
    auto bytes = readFile(folder_ / kFallbackFontFile);
    LabelStyle s = style();
    // The glow brings the effects into the comparison as well as the letters.
    s.glow = true;
    EXPECT_EQ(rasterizeTextWithFont("given.ttf", bytes, "Boo", s)->pixels(),
              rasterizeText("Boo", s)->pixels());
    // Half a font is refused. Unlike a font found by name it leaves no line, so a caller feeding
    // in many broken fonts does not flood the log.
    bytes.resize(bytes.size() / 2);
    EXPECT_TRUE(rasterizeTextWithFont("given.ttf", bytes, "Boo", s)->isPlaceholder());
    EXPECT_TRUE(lines_.empty());
}

// Wider than a texture may be: the placeholder, and the font named once. Its half draws.
TEST_F(TextRasterizerTest, ALabelOver4096PixelsWideIsThePlaceholder) {
    auto half = rasterizeText(std::string(60, 'm'), style(48));
    ASSERT_FALSE(half->isPlaceholder());
    // These bounds make the test sound whatever the font's exact widths: 60 letters over 2148
    // pixels put 120 letters at roughly 4296 or more, past the limit, while 60 stay clearly under
    // it.
    ASSERT_GT(half->width(), 2048 + 100);
    ASSERT_LT(half->width(), 4096 - 100);
    EXPECT_TRUE(rasterizeText(std::string(120, 'm'), style(48))->isPlaceholder());
    // A different text, so the single line below shows that the warning is given once for the font
    // and not once for each label.
    EXPECT_TRUE(rasterizeText(std::string(121, 'm'), style(48))->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(
        lines_[0].find(std::string(kFallbackFontFile) + " (metrics give a label over 4096 pixels)"),
        std::string::npos)
        << lines_[0];
}

TEST_F(TextRasterizerTest, MalformedUtf8StillRenders) {
    // The last byte announces a two-byte character that never comes; the decoder must stop at the
    // end of the text and still draw what it has.
    auto t = rasterizeText(std::string("Bo\xC3", 3), style());
    EXPECT_GT(t->width(), 0);
    EXPECT_FALSE(t->isPlaceholder());
}

// ---- Damaged copies of the packaged font ----

const std::vector<uint8_t>& packagedFont() {
    // Read once and shared by all the tests, so a test that damages the font works on a copy. If
    // the file is not there the vector is empty, which DamagedFontTest checks for.
    static const std::vector<uint8_t> bytes =
        readFile(fs::path(BOOBOO_DEFAULT_ASSET_DIR) / kFallbackFontFile);
    return bytes;
}

// Font files store the high byte first. Going through at() turns a position past the end into an
// exception, so a mistake in a test's offsets fails that test.
uint16_t read16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    // Widened before the shift, since a high half of 0x8000 or more would not fit a signed int.
    return uint32_t{read16(b, at)} << 16 | read16(b, at + 2);
}
// Keeps the low 16 bits and drops the rest, so callers may pass sizes and sums without casting
// them.
void write16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}
void write32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    write16(b, at, v >> 16);
    write16(b, at + 2, v & 0xFFFF);
}

// Gives the position of a table's entry in the font's directory: a 12-byte header with the table
// count at 4, then 16 bytes a table, starting with the tag. The table's offset is at 8 in the
// entry and its length at 12. An unknown tag fails the test and returns 0.
size_t recordOf(const std::vector<uint8_t>& font, const char* tag) {
    for (size_t i = 0, n = read16(font, 4); i < n; ++i) {
        if (std::equal(tag, tag + 4, font.begin() + static_cast<std::ptrdiff_t>(12 + 16 * i))) {
            return 12 + 16 * i;
        }
    }
    ADD_FAILURE() << "no table " << tag;
    return 0;
}
size_t tableOf(const std::vector<uint8_t>& font, const char* tag) {
    return read32(font, recordOf(font, tag) + 8);
}

// A glyph's entry in the (short) glyph locations and its outline's place in the file.
struct GlyphSpot {
    // The position in the file of the glyph's own entry in "loca". The next entry, 2 bytes on,
    // marks where the outline ends.
    size_t location;
    size_t start;
};

// Lets stb_truetype find the tables and the glyph, so the font must still be intact when this is
// called; the damage functions look the glyph up first and write afterwards. The short format,
// checked here, uses 2 bytes a glyph and stores half the offset, hence both doublings.
GlyphSpot glyphOf(const std::vector<uint8_t>& font, int codepoint) {
    stbtt_fontinfo info;
    EXPECT_TRUE(stbtt_InitFont(&info, font.data(), 0));
    EXPECT_EQ(info.indexToLocFormat, 0);
    size_t location = info.loca + 2 * static_cast<size_t>(stbtt_FindGlyphIndex(&info, codepoint));
    return {location, info.glyf + 2 * size_t{read16(font, location)}};
}

// Every Unicode character map the font has.
std::vector<size_t> characterMaps(const std::vector<uint8_t>& font) {
    // The table starts with a version and a count, followed by 8 bytes for each map: platform,
    // encoding and the map's offset from the start of "cmap". Platforms 0 and 3 are Unicode and
    // Windows. The result holds the positions of these records, not of the maps.
    size_t cmap = tableOf(font, "cmap");
    std::vector<size_t> records;
    for (size_t i = 0, n = read16(font, cmap + 2); i < n; ++i) {
        size_t record = cmap + 4 + 8 * i;
        if (read16(font, record) == 0 || read16(font, record) == 3) records.push_back(record);
    }
    return records;
}

// One way to spoil the font. The function edits a whole copy in place and may shorten it; the name
// ends the test's name.
struct FontDamage {
    std::string name;
    std::function<void(std::vector<uint8_t>&)> damage;
};

class DamagedFontTest : public AssetFolderTest, public ::testing::WithParamInterface<FontDamage> {
  protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        // Stops here if the packaged font could not be read, since the damage functions rely on
        // finding its tables.
        ASSERT_GT(packagedFont().size(), 100000u);
        damaged_ = packagedFont();
        GetParam().damage(damaged_);
        // Written under the fallback name, and the folder holds no other font, so the text below
        // cannot be drawn with an intact one.
        writeFile(folder_ / kFallbackFontFile, damaged_);
    }
    std::vector<uint8_t> damaged_;
};

std::vector<FontDamage> cutFonts() {
    std::vector<FontDamage> cuts = {
        {"cut_to_564", [](auto& f) { f.resize(564); }},
        {"cut_to_half", [](auto& f) { f.resize(f.size() / 2); }},
        {"cut_by_one_byte", [](auto& f) { f.pop_back(); }},
        {"cut_inside_the_directory", [](auto& f) { f.resize(100); }},
        {"cut_inside_the_header", [](auto& f) { f.resize(7); }},
    };
    // Cuts at every 32nd of the file, from an empty one up to 31/32, so the end falls in many
    // different tables. The part is captured by value because the functions run long after the
    // loop is over.
    for (int part = 0; part < 32; ++part) {
        if (part == 16) continue;  // the half, above
        cuts.push_back({"cut_to_" + std::to_string(part) + "_of_32",
                        [part](auto& f) { f.resize(f.size() * part / 32); }});
    }
    return cuts;
}

using UnusableFontTest = DamagedFontTest;

TEST_P(UnusableFontTest, GivesTheMissingFontPlaceholderReportedOnce) {
    LabelStyle style;
    style.fontSize = 32;
    auto first = rasterizeText("Boo", style);
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_TRUE(rasterizeText("Boo", style)->isPlaceholder());
    // Checked before the root changes, because the absent font asked for below may add a line of
    // its own.
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);

    assets().setRoot(folder_ / "no-fonts-here");
    auto missing = rasterizeText("Boo", style);
    // A label keeps the same box whether its font is broken or absent, so the layout around it
    // does not depend on what went wrong.
    EXPECT_EQ(first->width(), missing->width());
    EXPECT_EQ(first->height(), missing->height());
}

INSTANTIATE_TEST_SUITE_P(Cut, UnusableFontTest, ::testing::ValuesIn(cutFonts()),
                         [](const auto& info) { return info.param.name; });

std::vector<FontDamage> damagedFonts() {
    return {
        {"zeroed_table_directory",
         [](auto& f) { std::fill(f.begin() + 12, f.begin() + 12 + 16 * read16(f, 4), 0); }},
        {"table_offset_past_the_end",
         [](auto& f) { write32(f, recordOf(f, "hmtx") + 8, f.size() + 64); }},
        {"table_length_past_the_end",
         [](auto& f) { write32(f, recordOf(f, "glyf") + 12, f.size()); }},
        {"more_glyphs_than_locations", [](auto& f) { write16(f, tableOf(f, "maxp") + 4, 0xFFFF); }},
        {"no_horizontal_metrics", [](auto& f) { write16(f, tableOf(f, "hhea") + 34, 0); }},
        {"no_height",
         [](auto& f) {
             // The ascent and the descent. With both at zero the font has no height to scale the
             // wanted size against.
             write16(f, tableOf(f, "hhea") + 4, 0);
             write16(f, tableOf(f, "hhea") + 6, 0);
         }},
        {"unknown_location_format", [](auto& f) { write16(f, tableOf(f, "head") + 50, 2); }},
        {"character_map_past_its_table",
         [](auto& f) {
             // All the Unicode maps are sent past the end, so none is left to fall back on. The
             // offset counts from the start of the table, not of the file.
             for (size_t record : characterMaps(f)) write32(f, record + 4, 0x7FFFFF00);
         }},
        {"earlier_character_map_offset_past_2_31",
         [](auto& f) { write32(f, characterMaps(f).front() + 4, 0xFFFF0114); }},
        {"character_map_in_an_unknown_format",
         [](auto& f) {
             for (size_t record : characterMaps(f)) {
                 // The first two bytes of a map are its format. Records that share a map simply
                 // write the same value twice.
                 write16(f, tableOf(f, "cmap") + read32(f, record + 4), 2);
             }
         }},
        {"character_map_search_past_its_segments",
         [](auto& f) {
             for (size_t record : characterMaps(f)) {
                 size_t map = tableOf(f, "cmap") + read32(f, record + 4);
                 // In a format 4 map this is the range shift, which the binary search adds to its
                 // starting point; left unchecked, it would send the search far beyond the
                 // segments. Other formats keep other data there, so they are passed over.
                 if (read16(f, map) == 4) write16(f, map + 12, 0xFFFE);
             }
         }},
        {"kerning_lookups_past_their_table",
         [](auto& f) { write16(f, tableOf(f, "GPOS") + 8, 0xFFF0); }},
    };
}

INSTANTIATE_TEST_SUITE_P(Damaged, UnusableFontTest, ::testing::ValuesIn(damagedFonts()),
                         [](const auto& info) { return info.param.name; });

// Damage inside one glyph, B: the font is still used, without that glyph's outline.
using DamagedGlyphTest = DamagedFontTest;

// The font stays in use: the text keeps its size and its other letters, and a single line is
// reported although the text is drawn twice.
TEST_P(DamagedGlyphTest, TextIsDrawnWithoutTheGlyphReportedOnce) {
    LabelStyle style;
    style.fontSize = 32;
    auto damaged = rasterizeText("Boo", style);
    rasterizeText("Boo", style);
    EXPECT_FALSE(damaged->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);

    assets().setRoot(folder_ / "intact");
    fs::create_directories(folder_ / "intact");
    writeFile(folder_ / "intact" / kFallbackFontFile, packagedFont());
    auto intact = rasterizeText("Boo", style);
    EXPECT_EQ(damaged->width(), intact->width()) << "B keeps its advance";
    EXPECT_EQ(damaged->height(), intact->height());
    EXPECT_GT(inkPixels(*damaged), 0) << "the o's are drawn";
    // The B is a good part of the ink in "Boo", so the picture must lose over a quarter of it.
    // Comparing with the intact font's picture avoids fixing a number of pixels.
    EXPECT_LT(inkPixels(*damaged), inkPixels(*intact) * 3 / 4) << "the B is not";
}

std::vector<FontDamage> damagedGlyphs() {
    return {
        {"location_past_the_glyph_table",
         [](auto& f) {
             size_t length = read32(f, recordOf(f, "glyf") + 12);
             // A glyph ends where the next one starts, so the next entry is moved to 4096 bytes
             // past the end of the table, halved as the short format stores it.
             write16(f, glyphOf(f, 'B').location + 2, (length + 4096) / 2);
         }},
        {"points_past_the_glyph",
         [](auto& f) {
             auto b = glyphOf(f, 'B');
             int contours = read16(f, b.start);
             // A glyph has a 10-byte header and then the last point of each contour. The final one
             // of these sets the number of points, here 0xFFFE + 1 = 65535, far more than the
             // glyph's data holds.
             write16(f, b.start + 10 + 2 * (contours - 1), 0xFFFE);
         }},
        {"instructions_past_the_glyph",
         [](auto& f) {
             auto b = glyphOf(f, 'B');
             // The length of the instructions stands right behind the contours' end points, two
             // bytes for each contour.
             write16(f, b.start + 10 + 2 * read16(f, b.start), 0xFFFF);
         }},
        {"component_containing_itself",
         [](auto& f) {
             auto b = glyphOf(f, 'B');
             write16(f, b.start, 0xFFFF);       // -1 contours: made of components
             write16(f, b.start + 10, 0x0002);  // placed by an offset in bytes
             // The component is the glyph's own index, worked out from its place among the 2-byte
             // locations; a reader that followed it without a limit would go round for ever.
             write16(f, b.start + 12, (b.location - tableOf(f, "loca")) / 2);
             write16(f, b.start + 14, 0);
         }},
        {"component_placed_by_matching_points",
         [](auto& f) {
             auto b = glyphOf(f, 'B');
             write16(f, b.start, 0xFFFF);
             // Without the flag of the case above, the two argument bytes are point numbers to be
             // matched instead of an offset.
             write16(f, b.start + 10, 0x0000);
             write16(f, b.start + 12, 1);
             write16(f, b.start + 14, 0);
         }},
        {"glyph_box_a_hundred_times_too_tall",
         [](auto& f) {
             auto b = glyphOf(f, 'B');
             // The lowest and, below, the highest y of the glyph's box. The outline itself is
             // untouched, so a picture sized by the box would be enormous while the letter is not.
             write16(f, b.start + 4, static_cast<uint16_t>(-30000));
             write16(f, b.start + 8, 30000);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedGlyphTest, ::testing::ValuesIn(damagedGlyphs()),
                         [](const auto& info) { return info.param.name; });

// Fonts store boxes a unit short of the outline (the packaged one does); with the top at the
// baseline, stb_truetype's rasterizer would assert on the points above it.
TEST_F(TextRasterizerTest, GlyphBoxShortOfItsOutlineIsDrawnWhole) {
    auto font = packagedFont();
    size_t b = glyphOf(font, 'B').start;
    write16(font, b + 4, static_cast<uint16_t>(-10));  // the bottom of the box
    write16(font, b + 8, 0);                           // the top
    fs::create_directories(folder_ / "short-box");
    writeFile(folder_ / "short-box" / kFallbackFontFile, font);
    // Drawn while the root still holds the intact font. The text and the style are the same
    // afterwards, so any difference comes from the box.
    auto intact = rasterizeText("Boo", style());
    assets().setRoot(folder_ / "short-box");
    auto shortBox = rasterizeText("Boo", style());
    EXPECT_EQ(shortBox->pixels(), intact->pixels());
    EXPECT_TRUE(lines_.empty());
}

// Labels pixel for pixel: each style's picture, its size and every premultiplied byte, against
// the digest of the picture as approved (the same build draws the same pixels every time). The
// cases reach each rule of the layout and the effects: centred lines, kerning, a size between
// pixels, the shadow's blur and offset either way, the glow, colours with alpha, characters of
// every UTF-8 length and broken ones, and which font a name picks.
struct LabelCase {
    const char* name;
    std::string text;
    // Applied to a style of size 32; a case may replace the whole style, as "defaults" does.
    std::function<void(LabelStyle&)> style;
    const char* digest;
};

// The size goes in ahead of the bytes, as the same bytes could make up pictures of different
// shapes: 2 x 3 and 3 x 2 have equally many.
std::string pictureDigest(const Texture& t) {
    std::string bytes = std::to_string(t.width()) + "x" + std::to_string(t.height()) + ":";
    bytes.append(t.pixels().begin(), t.pixels().end());
    return sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class LabelPictureTest : public TextRasterizerTest,
                         public ::testing::WithParamInterface<LabelCase> {
  protected:
    void SetUp() override {
        TextRasterizerTest::SetUp();
        // The packaged font without its 'o' outline, under names that are font files and names
        // that are not: only a font file's name picks it, every other falls back.
        auto font = packagedFont();
        auto o = glyphOf(font, 'o');
        // Makes the next glyph start where the 'o' does, which leaves the 'o' a length of zero.
        // That next glyph now begins at the old outline of the 'o', so these fonts suit texts such
        // as "Boo" that do not use it.
        write16(font, o.location + 2, read16(font, o.location));
        for (const char* name : {"NoO.ttf", "NoO.TTF", "NoO.otf", "NoO.OTF", ".ttf", "NoO.ttfx"}) {
            writeFile(folder_ / name, font);
        }
    }
};

TEST_P(LabelPictureTest, IsTheApprovedPicture) {
    LabelStyle s = style(32);
    GetParam().style(s);
    auto picture = rasterizeText(GetParam().text, s);
    // Checked first, so that a font that failed to load is reported as such and not as a changed
    // picture.
    ASSERT_FALSE(picture->isPlaceholder());
    EXPECT_EQ(pictureDigest(*picture), GetParam().digest)
        << picture->width() << " x " << picture->height();
}

// The four font file names share one digest, that of "Boo" without its o's. The names ".ttf" and
// "NoO.ttfx" share the digest of "plain", which shows that they fell back although files of these
// names exist. A deliberate change to the drawing means approving new digests here.
std::vector<LabelCase> labelCases() {
    auto none = [](LabelStyle&) {};
    // Captures the name by value, since the function returned is called long after this one has
    // ended.
    auto font = [](const char* name) { return [=](LabelStyle& s) { s.fontName = name; }; };
    return {
        {"defaults", "Boo", [](LabelStyle& s) { s = LabelStyle{}; },
         "4258e621564c86c51ad10a81f7c22d92a57dc21f715727967e05052cdafcced0"},
        {"default_glow", "Boo", [](LabelStyle& s) { s.glow = true; },
         "e838bc1e2a537c9ccb2632c19ad957df5df5290666b8747edb9419b230d9b681"},
        {"default_shadow", "Boo", [](LabelStyle& s) { s.shadow = true; },
         "4e3bd490fe7a8db5159334be2620998f408f42ee8d1b87ff75b677eb290ccf4c"},
        {"ink_left_of_the_pen", "jog", none,
         "87835b5d48b4b9df72698b08cce7a32fecab66cf70115d612ee8a30af7270e28"},
        {"spaces_after", "Hi   ", none,
         "7698ea0b720881d187e367eb1ecdbf1af5097088e24a1df0672bcbc9a04f3987"},
        {"an_empty_line_between", "Boo\n\nBoo!", none,
         "1653e7a746882d49127d6f80edd62c4632c50282c7f1e85a445917a140e5011f"},
        {"plain", "Boo", none, "2fd5313e9fecbc1acf1af81da6c4513816517a9b37e689b1aa3c474a8dce12b0"},
        {"lines_centred_on_the_widest", "Hi\nthere\nyou", none,
         "50c1507bd4512c9bd0dd087d3c5831c35a487743acd2e936478f09552b215663"},
        {"kerned_pairs", "AVATAR Ty Wo", none,
         "1ae636e243cb1a4625aa95e1a386c33195985cb1c5fdf3435d8aac822720fa8a"},
        {"between_pixels", "Boo Boo",
         [](LabelStyle& s) {
             s.fontSize = 17.5f;
             s.textColor = {40, 200, 90, 160};
         },
         "dedbd24cdfad496cfa36420b2212b8aa61290ff68e22412d3540dcf234d27141"},
        {"shadow_blurred_down_right", "Boo",
         [](LabelStyle& s) {
             s.shadow = true;
             s.shadowColor = {10, 20, 200, 180};
             s.shadowOffset = {4, -3};
             s.shadowBlur = 3;
         },
         "3955746d3508a15ea5f24123e5757027f6ad9423131e830f425be75f3bb8c8c3"},
        {"shadow_sharp_up_left", "Boo",
         [](LabelStyle& s) {
             s.shadow = true;
             s.shadowOffset = {-5, 6};
             // A blur below zero on a shadow thrown left and up, the opposite way from the case
             // before it.
             s.shadowBlur = -2;
         },
         "89d39c4bfcdea4d3f62913c05a786f84167a121f4f2d27fe21cf6fe10ed52544"},
        {"glow", "Boo",
         [](LabelStyle& s) {
             s.glow = true;
             s.glowColor = {255, 220, 0, 200};
         },
         "30e606c455d5f69f5079ebffcb54777fdcb7caf3912df0c6f88d6b7dffd0349b"},
        {"glow_and_shadow", "Boo",
         [](LabelStyle& s) {
             s.glow = true;
             s.shadow = true;
             s.shadowOffset = {1, 1};
             s.shadowBlur = 1;
         },
         "176f3a5f2ef0655e98875296a8acf582faa68350b0a0b836dcff90a360d4c071"},
        {"utf8_of_every_length", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", none,
         "aa3458fcc0f4faabe65022a064001a0d523e3d7d489800ac5767ce664b78a56e"},
        {"utf8_cut_at_the_end", "Boo\xF0\x9F\x98", none,
         "8d6796a1f37a9149f5daac4b3651b317f0e4be9101f2644bab14a91a050a2abc"},
        {"utf8_broken", "A\xC3(\xE2\x82\xF0\x9F\x98\xFF\x80", none,
         "0ac7b08891294ae1f590ee6b024594e929e2f4e2aa8043e1884ff6e9032b967b"},
        {"font_file_ttf", "Boo", font("NoO.ttf"),
         "fb3aadee857c75519e301229260efc1371f7ea7b2d467e14d85108840f83d35b"},
        {"font_file_TTF", "Boo", font("NoO.TTF"),
         "fb3aadee857c75519e301229260efc1371f7ea7b2d467e14d85108840f83d35b"},
        {"font_file_otf", "Boo", font("NoO.otf"),
         "fb3aadee857c75519e301229260efc1371f7ea7b2d467e14d85108840f83d35b"},
        {"font_file_OTF", "Boo", font("NoO.OTF"),
         "fb3aadee857c75519e301229260efc1371f7ea7b2d467e14d85108840f83d35b"},
        {"only_an_extension", "Boo", font(".ttf"),
         "2fd5313e9fecbc1acf1af81da6c4513816517a9b37e689b1aa3c474a8dce12b0"},
        {"not_a_font_file_name", "Boo", font("NoO.ttfx"),
         "2fd5313e9fecbc1acf1af81da6c4513816517a9b37e689b1aa3c474a8dce12b0"},
    };
}

INSTANTIATE_TEST_SUITE_P(Styles, LabelPictureTest, ::testing::ValuesIn(labelCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using FontBytesTest = AssetFolderTest;

// A line gap of 32767 units: one line still fits a texture, four do not.
TEST_F(FontBytesTest, MetricsMakingAHugeLabelGiveThePlaceholder) {
    auto font = packagedFont();
    // The line gap, which follows the ascent and the descent in "hhea". The largest signed 16-bit
    // value is still well formed, so the font itself is accepted and it is the size of the label
    // that fails.
    write16(font, tableOf(font, "hhea") + 8, 0x7FFF);
    writeFile(folder_ / kFallbackFontFile, font);
    LabelStyle style;
    style.fontSize = 64;
    EXPECT_FALSE(rasterizeText("Boo", style)->isPlaceholder());
    // Four lines have three steps between them, each stretched by the gap, and pass the height a
    // texture may have. The font has already drawn a label by now, so the limit is judged for each
    // text, while the warning comes once.
    EXPECT_TRUE(rasterizeText("a\nb\nc\nd", style)->isPlaceholder());
    EXPECT_TRUE(rasterizeText("a\nb\nc\nd", style)->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);
}

}  // namespace
}  // namespace engine
