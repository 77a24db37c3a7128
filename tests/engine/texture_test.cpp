// Pictures and text as the game loads them: PNG decoding with premultiplied alpha, the
// placeholder for missing and damaged files (reported once, naming the file), and text
// rasterized with the packaged font.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextRasterizer.h"
#include "engine/assets/TextureCache.h"
#include "engine/log/Log.h"
#include "engine/platform/Screenshot.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

std::vector<uint8_t> encodePng(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* begin = static_cast<uint8_t*>(data);
        out->insert(out->end(), begin, begin + size);
    };
    stbi_write_png_to_func(append, &bytes, w, h, 4, rgba.data(), w * 4);
    return bytes;
}

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A temporary asset folder and a capture of the event lines; both restored afterwards.
class AssetFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("booboo-assets-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previousRoot_ = assets().root();
        assets().setRoot(folder_);
        textures().clear();
        events().setSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        events().setSink(nullptr);
        textures().clear();
        assets().setRoot(previousRoot_);
        fs::remove_all(folder_);
    }
    int linesMentioning(const std::string& text) const {
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    fs::path folder_;
    fs::path previousRoot_;
    std::vector<std::string> lines_;
};

using TextureCacheTest = AssetFolderTest;

TEST_F(TextureCacheTest, DecodesPngAndPremultipliesAlpha) {
    std::vector<uint8_t> rgba = {255, 0,   0,   255,   // opaque red
                                 255, 255, 255, 128,   // half-transparent white
                                 200, 100, 50,  0,     // invisible colour
                                 10,  20,  30,  255};  // opaque, row 1
    writeFile(folder_ / "tiny.png", encodePng(rgba, 3, 1));
    writeFile(folder_ / "tall.png", encodePng({1, 2, 3, 255, 4, 5, 6, 255}, 1, 2));

    auto tiny = textures().get("tiny.png");
    ASSERT_EQ(tiny->width(), 3);
    ASSERT_EQ(tiny->height(), 1);
    EXPECT_FALSE(tiny->isPlaceholder());
    EXPECT_EQ(tiny->name(), "tiny.png");
    std::vector<uint8_t> expected = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0};
    EXPECT_EQ(tiny->pixels(), expected);

    auto tall = textures().get("tall.png");
    ASSERT_EQ(tall->height(), 2);
    EXPECT_EQ(tall->pixels()[0], 1) << "row 0 is the top row of the file";
    EXPECT_EQ(tall->pixels()[4], 4);
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextureCacheTest, SamePictureIsDecodedOnce) {
    writeFile(folder_ / "a.png", encodePng({1, 2, 3, 255}, 1, 1));
    EXPECT_EQ(textures().get("a.png"), textures().get("a.png"));
}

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
    auto p = TextureCache::placeholder("x.png");
    auto pixel = [&](int x, int y) {
        const uint8_t* q = &p->pixels()[(static_cast<size_t>(y) * p->width() + x) * 4];
        return Color4B{q[0], q[1], q[2], q[3]};
    };
    Color4B corner = pixel(0, 0);
    Color4B neighbour = pixel(p->width() - 1, 0);
    EXPECT_NE(corner, neighbour);
    for (Color4B c : {corner, neighbour}) {
        EXPECT_TRUE(c == (Color4B{255, 0, 255, 255}) || c == (Color4B{255, 255, 255, 255}));
    }
}

TEST_F(TextureCacheTest, ScreenshotRoundTripsThroughTheDecoder) {
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255};
    ASSERT_TRUE(writePng(folder_ / "shot.png", rgba, 2, 2));
    auto shot = textures().get("shot.png");
    ASSERT_EQ(shot->width(), 2);
    EXPECT_EQ(shot->pixels(), rgba);
}

TEST_F(TextureCacheTest, ScreenshotIntoAMissingFolderFailsWithOneLine) {
    std::vector<uint8_t> rgba(4 * 4, 255);
    EXPECT_FALSE(writePng(folder_ / "no-such-dir" / "shot.png", rgba, 2, 2));
    EXPECT_FALSE(writePng(folder_ / "short.png", rgba, 3, 3));
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(linesMentioning("no-such-dir/shot.png"), 1);
    EXPECT_EQ(linesMentioning("short.png"), 1);
}

struct BadBytes {
    const char* name;
    std::vector<uint8_t> bytes;
};

class DamagedPictureTest : public AssetFolderTest,
                           public ::testing::WithParamInterface<BadBytes> {};

TEST_P(DamagedPictureTest, GivesPlaceholderReportedOnceByName) {
    std::string file = std::string(GetParam().name) + ".png";
    writeFile(folder_ / file, GetParam().bytes);
    EXPECT_EQ(TextureCache::decodePng(file, GetParam().bytes.data(), GetParam().bytes.size()),
              nullptr);
    EXPECT_TRUE(textures().get(file)->isPlaceholder());
    EXPECT_TRUE(textures().get(file)->isPlaceholder());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(linesMentioning(file), 1);
}

std::vector<uint8_t> truncatedPng() {
    std::vector<uint8_t> rgba(16 * 16 * 4, 200);
    auto png = encodePng(rgba, 16, 16);
    png.resize(png.size() / 2);
    return png;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedPictureTest,
    ::testing::Values(BadBytes{"empty", {}},
                      BadBytes{"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', 0, 1, 2}},
                      BadBytes{"signature_only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}},
                      BadBytes{"truncated", truncatedPng()}),
    [](const auto& info) { return std::string(info.param.name); });

// Text with the packaged font, copied from the system into the temporary asset folder.
class TextRasterizerTest : public AssetFolderTest {
  protected:
    void SetUp() override {
        AssetFolderTest::SetUp();
        if (!fs::exists(kSystemFont)) GTEST_SKIP() << "font missing: " << kSystemFont;
        fs::copy_file(kSystemFont, folder_ / kFallbackFontFile);
    }
    static LabelStyle style(float size = 32) {
        LabelStyle s;
        s.fontSize = size;
        return s;
    }
    static int inkPixels(const Texture& t) {
        int count = 0;
        for (size_t i = 3; i < t.pixels().size(); i += 4) count += t.pixels()[i] > 0;
        return count;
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
    EXPECT_EQ(one->height(), three->height());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextRasterizerTest, FontSizeIsThePictureHeight) {
    for (float size : {16.f, 32.f, 64.f}) {
        auto t = rasterizeText("Ag", style(size));
        EXPECT_NEAR(t->height(), size, 2) << size;
    }
}

TEST_F(TextRasterizerTest, EmptyTextIsZeroByZero) {
    auto t = rasterizeText("", style());
    EXPECT_EQ(t->width(), 0);
    EXPECT_EQ(t->height(), 0);
}

TEST_F(TextRasterizerTest, PixelsArePremultipliedTextColour) {
    LabelStyle s = style();
    s.textColor = {255, 128, 0, 255};
    auto t = rasterizeText("Boo", s);
    const auto& px = t->pixels();
    bool sawSolid = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_LE(px[i], px[i + 3]);
        ASSERT_LE(px[i + 1], px[i + 3]);
        if (px[i + 3] == 255) {
            sawSolid = true;
            EXPECT_EQ(px[i + 1], 128);
            EXPECT_EQ(px[i + 2], 0);
        }
    }
    EXPECT_TRUE(sawSolid);
}

TEST_F(TextRasterizerTest, ShadowAndGlowPadThePicture) {
    auto plain = rasterizeText("Boo", style());
    LabelStyle shadowed = style();
    shadowed.shadow = true;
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
    s.shadowOffset = {6, -6};  // design units, y up
    auto t = rasterizeText("I", s);
    // Centres of the white text and of the black shadow showing beside it, rows down.
    double textX = 0, textY = 0, shadowX = 0, shadowY = 0;
    int textCount = 0, shadowCount = 0;
    for (int y = 0; y < t->height(); ++y) {
        for (int x = 0; x < t->width(); ++x) {
            const uint8_t* p = &t->pixels()[(static_cast<size_t>(y) * t->width() + x) * 4];
            if (p[3] < 250) continue;
            bool white = p[0] > 225;
            (white ? textX : shadowX) += x;
            (white ? textY : shadowY) += y;
            ++(white ? textCount : shadowCount);
        }
    }
    ASSERT_GT(textCount, 0);
    ASSERT_GT(shadowCount, 0);
    EXPECT_GT(shadowX / shadowCount, textX / textCount + 2);
    EXPECT_GT(shadowY / shadowCount, textY / textCount + 2);
}

TEST_F(TextRasterizerTest, SystemFontNamesUseThePackagedFont) {
    LabelStyle system = style();
    system.fontName = "Arial Rounded MT Bold";
    LabelStyle packaged = style();
    packaged.fontName = kFallbackFontFile;
    EXPECT_EQ(rasterizeText("Boo", system)->pixels(), rasterizeText("Boo", packaged)->pixels());
    EXPECT_TRUE(lines_.empty());
}

TEST_F(TextRasterizerTest, MissingFontGivesPlaceholderReportedOnce) {
    fs::remove(folder_ / kFallbackFontFile);
    assets().setRoot(folder_ / "no-fonts-here");
    auto first = rasterizeText("Boo", style());
    auto second = rasterizeText("Boo", style());
    EXPECT_TRUE(first->isPlaceholder());
    EXPECT_GT(first->width(), 0);
    EXPECT_GT(first->height(), 0);
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);
}

TEST_F(TextRasterizerTest, DamagedFontGivesPlaceholderReportedOnce) {
    assets().setRoot(folder_ / "damaged");
    fs::create_directories(folder_ / "damaged");
    writeFile(folder_ / "damaged" / kFallbackFontFile, {'n', 'o', 'p', 'e'});
    EXPECT_TRUE(rasterizeText("Boo", style())->isPlaceholder());
    EXPECT_TRUE(rasterizeText("Boo", style())->isPlaceholder());
    EXPECT_EQ(linesMentioning(kFallbackFontFile), 1);
}

TEST_F(TextRasterizerTest, MalformedUtf8StillRenders) {
    auto t = rasterizeText(std::string("Bo\xC3", 3), style());
    EXPECT_GT(t->width(), 0);
    EXPECT_FALSE(t->isPlaceholder());
}

}  // namespace
}  // namespace engine
