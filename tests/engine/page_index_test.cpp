// The texture page index: what a good index gives, and a bad line reported with its number and
// left out, its picture then loading from its own file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/PageIndex.h"

namespace {

using engine::PageIndex;

// Feeds index text to PageIndex::parse and checks the places it returns and the problems it passes
// to the callback with their line numbers. This sample is shared: it is read as it stands, then
// again with one bad line added. A picture line gives the page, the stored rectangle, the
// rectangle it shows, the full size, the opacity and last the name, which may contain spaces. Part
// lines refer to a picture named above them.
const std::string kGood =
    "# booboo-clinic texture pages 2\n"
    "page page-a.png 100 80\n"
    "page-a.png 2 3 40 30 5 6 40 30 50 40 alpha a picture.png\n"
    "part 2 3 40 10 5 6 40 10 alpha a picture.png\n"
    "part 12 13 20 20 15 16 20 20 opaque a picture.png\n"
    "page-a.png 50 3 40 30 0 0 40 30 40 30 opaque bg.png\n"
    "page-a.png 2 40 10 8 0 0 40 32 40 32 alpha shrunk.png\n"
    "page-a.png 0 0 0 0 0 0 30 20 30 20 alpha cut.png\n"
    "part 60 50 10 10 0 0 10 10 alpha cut.png\n"
    "part 80 50 10 10 20 10 10 10 alpha cut.png\n";

TEST(PageIndex, ReadsPlacesAndParts) {
    std::vector<std::string> problems;
    PageIndex index = PageIndex::parse(kGood, [&](int line, const std::string& what) {
        problems.push_back(std::to_string(line) + what);
    });
    EXPECT_TRUE(problems.empty());
    const engine::PagePlace* p = index.find("a picture.png");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->page, "page-a.png");
    EXPECT_EQ(p->whole.x, 2);
    EXPECT_EQ(p->whole.py, 6);
    EXPECT_EQ(p->fullWidth, 50);
    EXPECT_FALSE(p->whole.opaque);
    ASSERT_EQ(p->parts.size(), 2u);
    EXPECT_EQ(p->parts[1].px, 15);
    // A part has its own opacity: this one is opaque although the whole picture is marked alpha.
    EXPECT_TRUE(p->parts[1].opaque);
    EXPECT_TRUE(index.find("bg.png")->whole.opaque);
    const engine::PagePiece& shrunk = index.find("shrunk.png")->whole;
    // Stored 10 wide but shown 40 wide, so the piece has to be drawn enlarged.
    EXPECT_EQ(shrunk.w * 4, shrunk.pw) << "stored at a quarter of what it shows";
    // Its own line has a stored rectangle of zeros, which is accepted because the two part lines
    // below it supply the pixels.
    const engine::PagePlace* cut = index.find("cut.png");
    ASSERT_NE(cut, nullptr) << "a picture on the page only as its parts";
    EXPECT_EQ(cut->parts.size(), 2u);
    EXPECT_EQ(index.find("missing.png"), nullptr);
}

struct BadLine {
    const char* line;
    // A piece of the expected message, searched for inside the reported text.
    const char* problem;
};

TEST(PageIndex, ABadLineIsReportedWithItsNumberAndLeftOut) {
    // The ranges are checked by sums: 90 + 40 = 130 runs past the page width of 100, and 20 + 40 =
    // 60 past the picture width of 50. For the parts it is 45 + 10 = 55 and 95 + 10 = 105. Showing
    // 20 of a stored 40 is refused as well.
    const BadLine cases[] = {
        {"page-a.png 2 3 40 30 5 6 40 30 50 40 alpha", "twelve fields"},
        {"page-b.png 2 3 40 30 5 6 40 30 50 40 alpha x.png", "not listed"},
        {"page-a.png 90 3 40 30 5 6 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 2 3 40 30 20 6 40 30 50 40 alpha x.png", "shows more than the picture"},
        {"page-a.png 2 3 40 30 5 6 20 30 50 40 alpha x.png", "less than it stores"},
        {"page-a.png 2 3 -4 30 5 6 40 30 50 40 alpha x.png", "not a number"},
        {"page-a.png 2 3 40 30 5 6 40 30 50 40 shiny x.png", "'opaque' or 'alpha'"},
        {"part 0 0 10 10 45 0 10 10 alpha a picture.png", "shows more than the picture"},
        {"part 95 0 10 10 0 0 10 10 alpha a picture.png", "not on its page"},
        {"part 0 0 0 0 0 0 10 10 alpha a picture.png", "not on its page"},
        {"part 2 3 10 10 0 0 10 10 alpha nobody.png", "not listed above"},
        {"part 2 3 10 10 alpha a picture.png", "part X Y W H PX PY PW PH"},
        {"page page-c.png 5000 10", "page FILE WIDTH HEIGHT"},
    };
    for (const BadLine& c : cases) {
        std::vector<std::pair<int, std::string>> problems;
        PageIndex index = PageIndex::parse(
            kGood + c.line + "\n",
            [&](int line, const std::string& what) { problems.emplace_back(line, what); });
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].first, 11) << c.line;
        EXPECT_NE(problems[0].second.find(c.problem), std::string::npos) << problems[0].second;
        EXPECT_NE(index.find("bg.png"), nullptr) << "the good lines stay";
    }
}

TEST(PageIndex, AnotherFileIsNoIndex) {
    int reported = 0;
    PageIndex index = PageIndex::parse("hello\npage-a.png 2 3 40 30 5 6 40 30 50 40 alpha x.png\n",
                                       [&](int line, const std::string&) { reported += line; });
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(index.empty());
}

}  // namespace
