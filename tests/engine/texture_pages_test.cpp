// Pictures drawn from texture pages: a listed picture keeps its full size and shares its page,
// an unlisted one loads from its own file, a page goes when no picture on it is held, and a
// page that cannot be loaded leaves its pictures to their own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/platform/Screenshot.h"
#include "tests/support/FreshRuntime.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

class TexturePages : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("booboo-pages-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        assets().setRoot(folder_);
        picture("page-a.png", 64, 32);
        picture("a.png", 20, 10);
        picture("loose.png", 8, 8);
        std::ofstream(folder_ / "pages.txt")
            << "# booboo-clinic texture pages 2\n"
               "page page-a.png 64 32\n"
               "page-a.png 2 2 10 6 4 3 10 6 20 10 alpha a.png\n"
               "page-a.png 20 2 30 20 0 0 30 20 30 20 opaque b.png\n"
               "# end: 3 lines\n";
    }
    void TearDown() override {
        FreshRuntime::TearDown();
        fs::remove_all(folder_);
    }
    void picture(const std::string& name, int w, int h) {
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
        ASSERT_TRUE(writePng(folder_ / name, rgba, w, h));
    }
    fs::path folder_;
};

TEST_F(TexturePages, AListedPictureKeepsItsSizeAndSharesItsPage) {
    auto a = textures().get("a.png");
    auto b = textures().get("b.png");
    ASSERT_NE(a->region(), nullptr);
    ASSERT_NE(b->region(), nullptr);
    EXPECT_EQ(a->width(), 20);
    EXPECT_EQ(a->height(), 10);
    // The 4 is the first number of the "4 3" pair in a.png's line of the list.
    EXPECT_EQ(a->region()->whole.px, 4);
    EXPECT_EQ(a->region()->page, b->region()->page);
    EXPECT_EQ(a->region()->page->width(), 64);
    EXPECT_FALSE(a->isOpaque());
    EXPECT_TRUE(b->isOpaque());
    auto loose = textures().get("loose.png");
    EXPECT_EQ(loose->region(), nullptr);
    EXPECT_EQ(loose->width(), 8);
}

TEST_F(TexturePages, APageGoesWhenNoPictureOnItIsHeld) {
    // The handle is dropped at once and the figure read afterwards, so whatever stays counted for
    // loose.png is part of the baseline.
    textures().get("loose.png");
    const size_t loose = textures().residentBytes();
    {
        auto a = textures().get("a.png");
        // Holding one small picture costs its whole page: 64 * 32 * 4 = 8192 bytes, not the 20 *
        // 10 * 4 of the picture.
        EXPECT_EQ(textures().residentBytes(), loose + 64 * 32 * 4);
    }
    EXPECT_EQ(textures().residentBytes(), loose);
    EXPECT_EQ(textures().get("a.png")->region()->page->width(), 64) << "loaded again";
}

TEST_F(TexturePages, WithoutItsPageAPictureLoadsFromItsOwnFile) {
    // Deleted before the first request for a picture on it. The list still names the page, so the
    // lookup finds an entry whose page then fails to load.
    fs::remove(folder_ / "page-a.png");
    auto a = textures().get("a.png");
    EXPECT_EQ(a->region(), nullptr);
    EXPECT_EQ(a->width(), 20);
    EXPECT_FALSE(a->isPlaceholder());
}

// The index's pieces are checked against the page size it gives: a page picture of another size
// (one smaller than all its pieces, or larger) is one warning, and its pictures load from
// their own files.
TEST_F(TexturePages, APageOfAnotherSizeThanTheIndexSaysIsOneWarning) {
    for (auto [w, h] : {std::pair{128, 32}, std::pair{64, 16}}) {
        textures().clear();
        assets().setRoot(folder_);
        std::vector<std::string> warnings;
        events().setSink([&](const std::string& line) {
            if (line.find("warning:") != std::string::npos) warnings.push_back(line);
        });
        picture("page-a.png", w, h);
        auto a = textures().get("a.png");
        EXPECT_EQ(a->region(), nullptr) << w;
        EXPECT_EQ(a->width(), 20);
        EXPECT_FALSE(a->isPlaceholder());
        ASSERT_EQ(warnings.size(), 1u) << w;
        EXPECT_NE(warnings[0].find("pages.txt"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("page-a.png is " + std::to_string(w)), std::string::npos)
            << warnings[0];
    }
}

// A page found broken stays broken until the cache is cleared: its other pictures load from
// their own files without reading it again, even once a good page has taken its place.
TEST_F(TexturePages, ABrokenPageIsReadOnceUntilTheCacheIsCleared) {
    picture("b.png", 30, 20);
    picture("page-a.png", 64, 16);
    EXPECT_EQ(textures().get("a.png")->region(), nullptr);
    picture("page-a.png", 64, 32);
    auto b = textures().get("b.png");
    EXPECT_EQ(b->region(), nullptr);
    EXPECT_EQ(b->width(), 30);
    EXPECT_FALSE(b->isPlaceholder());
    textures().clear();
    EXPECT_NE(textures().get("b.png")->region(), nullptr);
    // A new asset folder starts afresh too.
    picture("page-a.png", 64, 16);
    textures().clear();
    EXPECT_EQ(textures().get("a.png")->region(), nullptr);
    fs::create_directories(folder_ / "again");
    for (const char* file : {"pages.txt", "a.png", "b.png"})
        fs::copy(folder_ / file, folder_ / "again" / file);
    picture("again/page-a.png", 64, 32);
    assets().setRoot(folder_ / "again");
    EXPECT_NE(textures().get("b.png")->region(), nullptr);
}

// A picture listed with no place on its page and no parts is one warning, and loads from its own
// file.
TEST_F(TexturePages, APictureWithNeitherAPlaceNorPartsLoadsFromItsOwnFile) {
    picture("x.png", 30, 20);
    std::ofstream(folder_ / "pages.txt") << "# booboo-clinic texture pages 2\n"
                                            "page page-a.png 64 32\n"
                                            "page-a.png 0 0 0 0 0 0 30 20 30 20 alpha x.png\n"
                                            "# end: 2 lines\n";
    std::vector<std::string> warnings;
    events().setSink([&](const std::string& line) { warnings.push_back(line); });
    for (int i = 0; i < 2; ++i) {
        auto x = textures().get("x.png");
        EXPECT_EQ(x->region(), nullptr);
        EXPECT_EQ(x->width(), 30);
        EXPECT_FALSE(x->isPlaceholder());
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("pages.txt (x.png has neither a place nor parts)"),
              std::string::npos)
        << warnings[0];
}

}  // namespace
