// The texture page index: what a good index gives; and, read as hostile input, a bad line, a
// number that would wrap an int, a cut or a header alone: one report with the line's number and
// no index at all, so every picture loads from its own file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets/PageIndex.h"

namespace {

using engine::PageIndex;

const std::string kHeader = "# booboo-clinic texture pages 2\n";
const std::string kBody =
    "page page-a.png 100 80\n"
    "page-a.png 2 3 40 30 5 6 40 30 50 40 alpha a picture.png\n"
    "part 2 3 40 10 5 6 40 10 alpha a picture.png\n"
    "part 12 13 20 20 15 16 20 20 opaque a picture.png\n"
    "page-a.png 50 3 40 30 0 0 40 30 40 30 opaque bg.png\n"
    "page-a.png 2 40 10 8 0 0 40 32 40 32 alpha shrunk.png\n"
    "page-a.png 0 0 0 0 0 0 30 20 30 20 alpha cut.png\n"
    "part 60 50 10 10 0 0 10 10 alpha cut.png\n"
    "part 80 50 10 10 20 10 10 10 alpha cut.png\n";

// The index as the generator writes it: its end line counts the lines between.
std::string indexOf(const std::string& body) {
    size_t lines = std::count(body.begin(), body.end(), '\n');
    return kHeader + body + "# end: " + std::to_string(lines) + " lines\n";
}

const std::string kGood = indexOf(kBody);

struct Problem {
    int line;
    std::string what;
};

std::vector<Problem> problemsOf(const std::string& text, PageIndex* out = nullptr) {
    std::vector<Problem> problems;
    PageIndex index = PageIndex::parse(text, [&](int line, const std::string& what) {
        problems.push_back({line, what});
    });
    if (out) *out = index;
    return problems;
}

TEST(PageIndex, ReadsPlacesAndParts) {
    PageIndex index;
    EXPECT_TRUE(problemsOf(kGood, &index).empty());
    ASSERT_NE(index.pageSize("page-a.png"), nullptr);
    EXPECT_EQ(index.pageSize("page-a.png")->height, 80);
    const engine::PagePlace* p = index.find("a picture.png");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->page, "page-a.png");
    EXPECT_EQ(p->whole.x, 2);
    EXPECT_EQ(p->whole.py, 6);
    EXPECT_EQ(p->fullWidth, 50);
    EXPECT_FALSE(p->whole.opaque);
    ASSERT_EQ(p->parts.size(), 2u);
    EXPECT_EQ(p->parts[1].px, 15);
    EXPECT_TRUE(p->parts[1].opaque);
    EXPECT_TRUE(index.find("bg.png")->whole.opaque);
    const engine::PagePiece& shrunk = index.find("shrunk.png")->whole;
    EXPECT_EQ(shrunk.w * 4, shrunk.pw) << "stored at a quarter of what it shows";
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

// One report, naming the line, and nothing of the index kept: a damaged index may be wrong in
// its good-looking lines too, and the pictures' own files are always right.
TEST(PageIndex, ABadLineIsOneReportWithItsNumberAndNoIndex) {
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
        {"page-a.png 2 3 40 30 5 6 40 30 50 99999 alpha x.png", "full size"},
        // Sums that wrap a 32-bit int back onto the page.
        {"page-a.png 2147483647 3 40 30 5 6 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 2 2147483647 40 30 5 6 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 2 3 2147483647 30 5 6 2147483647 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 2 3 40 30 2147483647 6 40 30 50 40 alpha x.png", "shows more"},
        {"page-a.png 2 3 40 30 5 2147483647 40 30 50 40 alpha x.png", "shows more"},
        {"part 2147483647 0 10 10 0 0 10 10 alpha a picture.png", "not on its page"},
        {"part 0 0 10 10 0 2147483647 10 10 alpha a picture.png", "shows more"},
    };
    for (const BadLine& c : cases) {
        PageIndex index;
        auto problems = problemsOf(indexOf(kBody + c.line + "\n"), &index);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 11) << c.line;
        EXPECT_NE(problems[0].what.find(c.problem), std::string::npos) << problems[0].what;
        EXPECT_TRUE(index.empty()) << c.line;
    }
}

// A cut anywhere (at a line break too) loses the end line; a header alone holds nothing.
TEST(PageIndex, ACutOrEmptyIndexIsDamaged) {
    const std::string cases[] = {
        kHeader,
        kHeader + "# end: 0 lines\n",
        kGood.substr(0, kGood.size() - 1),           // its last break gone
        kGood.substr(0, kGood.find("part 12")),      // cut at a line break
        kGood.substr(0, kGood.find("part 12") + 7),  // in a line
        kHeader + kBody + "# end: 3 lines\n",        // lines lost before the end
        kGood + "page-a.png 2 40 10 8 0 0 40 32 40 32 alpha late.png\n",  // past the end
    };
    for (const std::string& text : cases) {
        PageIndex index;
        auto problems = problemsOf(text, &index);
        EXPECT_EQ(problems.size(), 1u) << text;
        EXPECT_TRUE(index.empty()) << text;
    }
}

TEST(PageIndex, AnotherFileIsNoIndex) {
    int reported = 0;
    PageIndex index = PageIndex::parse("hello\npage-a.png 2 3 40 30 5 6 40 30 50 40 alpha x.png\n",
                                       [&](int line, const std::string&) { reported += line; });
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(index.empty());
}

// Lines at the very edges still read: a piece that ends on the page's last pixel, or shows the
// picture's last pixel, a piece that stores all it shows, the largest page and picture, and an
// empty line between.
TEST(PageIndex, LinesAtTheEdgesRead) {
    const char* cases[] = {
        "page-a.png 60 50 40 30 10 10 40 30 50 40 alpha edge.png",
        "page-a.png 0 0 100 80 0 0 100 80 100 80 opaque whole-page.png",
        "part 90 70 10 10 40 30 10 10 alpha a picture.png",
        "page page-big.png 4096 4096\npage-big.png 0 0 1 1 0 0 4096 4096 4096 4096 alpha big.png",
        "page page-one.png 1 1\npage-one.png 0 0 1 1 0 0 1 1 1 1 alpha dot.png",
        "",
    };
    for (const char* c : cases) {
        std::string line = c;
        PageIndex index;
        auto problems = problemsOf(indexOf(kBody + line + "\n"), &index);
        EXPECT_TRUE(problems.empty()) << c << ": " << (problems.empty() ? "" : problems[0].what);
        EXPECT_NE(index.find("a picture.png"), nullptr) << c;
    }
}

TEST(PageIndex, LinesJustPastTheEdgesAreRefused) {
    const BadLine cases[] = {
        {"page-a.png 61 50 40 30 10 10 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 60 51 40 30 10 10 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 60 50 40 30 11 10 40 30 50 40 alpha x.png", "shows more"},
        {"page-a.png 60 50 40 30 10 11 40 30 50 40 alpha x.png", "shows more"},
        {"page-a.png 60 50 40 30 10 10 40 29 50 40 alpha x.png", "less than it stores"},
        {"page-a.png 2 3 40 0 5 6 40 30 50 40 alpha x.png", "not on its page"},
        {"page-a.png 2 3 40 30 5 6 0 30 50 40 alpha x.png", "shows more"},
        {"page-a.png 2 3 40 30 5 6 40 0 50 40 alpha x.png", "shows more"},
        {"page-a.png 2 3 40 30 5 6 40 30 0 40 alpha x.png", "full size"},
        {"page-a.png 2 3 40 30 5 6 40 30 50 0 alpha x.png", "full size"},
        {"page-a.png 2 3 40 30 5 6 40 30 4097 40 alpha x.png", "full size"},
        {"page-a.png 2 3 40 30 5 6 40 30 50 40x alpha x.png", "not a number"},
        {"page-a.png 2 3 40 30 5 6 40 30 50 40 alpha ", "twelve fields"},
        {"page page-b.png 4097 10", "page FILE WIDTH HEIGHT"},
        {"page page-b.png 10 4097", "page FILE WIDTH HEIGHT"},
        {"page page-b.png 0 10", "page FILE WIDTH HEIGHT"},
        {"page page-b.png 10 0", "page FILE WIDTH HEIGHT"},
        {"page page-b.png 10 10 10", "page FILE WIDTH HEIGHT"},
        {"part 0 0 10 10 0 0 10 10 see-through a picture.png", "part X Y W H PX PY PW PH"},
        {"part 0 0 10 10 0 0 10 10 alpha", "part X Y W H PX PY PW PH"},
        {"part 0 0 10 10 0 0 9 10 alpha a picture.png", "less than it stores"},
    };
    for (const BadLine& c : cases) {
        auto problems = problemsOf(indexOf(kBody + c.line + "\n"));
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0].line, 11) << c.line;
        EXPECT_NE(problems[0].what.find(c.problem), std::string::npos)
            << c.line << ": " << problems[0].what;
    }
}

}  // namespace
