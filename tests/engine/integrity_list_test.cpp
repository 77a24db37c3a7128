// The list of packaged files read line by line, the size each kind of file may have, the names
// that may not leave the asset folder, and what makes a folder one of the game's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/EndLine.h"
#include "engine/log/Log.h"
#include "tests/support/FreshRuntime.h"

namespace {

namespace fs = std::filesystem;
using engine::AssetLocator;

const std::string kHeader = std::string(AssetLocator::kIntegrityHeader) + "\n";
// A digest of the right shape, 64 lower-case hex digits, for the cases where its value does not
// matter.
const std::string kA(64, 'a');
// The sixteen hex digits four times over, 64 in all, so a digit the reader does not accept shows
// up.
const std::string kDigits = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A row of the table: the text of a list and what reading it must give.
struct ListCase {
    const char* name;
    std::string text;
    std::string problem;  // empty: the list reads
    // Left out in the rows that fail, which makes them expect that a refused list gives no entries
    // at all.
    size_t files = 0;
};

std::vector<ListCase> listCases() {
    // The reader gives this same reason for a bad digest, size or name, and only the line number
    // in front of it differs.
    const std::string bad = " is not 'SHA256 SIZE NAME'";
    return {
        {"one_file", kHeader + kA + " 5 a.png\n# end: 1 files\n", "", 1},
        {"names_with_spaces_and_every_digit",
         kHeader + kDigits + " 0 View Complete Particle.mp3\n" + kA + " 12 b c\n# end: 2 files\n",
         "", 2},
        {"no_break_at_the_end", kHeader + kA + " 5 a.png\n# end: 1 files", "cut short"},
        {"empty", "", "cut short"},
        {"only_a_break", "\n", "not a list of packaged files"},
        {"another_header", "# booboo-clinic packaged files 2\n" + kA + " 5 a\n# end: 1 files\n",
         "not a list of packaged files"},
        {"header_alone", kHeader, "cut short"},
        {"no_end_line", kHeader + kA + " 5 a.png\n", "cut short"},
        {"end_line_of_pages", kHeader + kA + " 5 a.png\n# end: 1 lines\n", "cut short"},
        {"end_line_with_more", kHeader + kA + " 5 a.png\n# end: 1 files!\n", "cut short"},
        {"end_line_without_a_count", kHeader + kA + " 5 a.png\n# end:  files\n", "cut short"},
        {"end_line_without_its_space", kHeader + kA + " 5 a.png\n# end: 1files\n", "cut short"},
        {"end_line_with_another_start", kHeader + kA + " 5 a.png\n# End: 1 files\n", "cut short"},
        {"no_files", kHeader + "# end: 0 files\n", "lists 0 files, its end line says 0"},
        {"fewer_than_the_end_line", kHeader + kA + " 5 a.png\n# end: 2 files\n",
         "lists 1 files, its end line says 2"},
        {"more_than_the_end_line", kHeader + kA + " 5 a\n" + kA + " 5 b\n# end: 1 files\n",
         "lists 2 files, its end line says 1"},
        {"digest_a_digit_short", kHeader + kA.substr(1) + " 5 a.png\n# end: 1 files\n",
         "line 2" + bad},
        {"digest_in_capitals", kHeader + std::string(64, 'A') + " 5 a.png\n# end: 1 files\n",
         "line 2" + bad},
        {"digest_not_hex", kHeader + std::string(64, 'g') + " 5 a.png\n# end: 1 files\n",
         "line 2" + bad},
        {"no_size", kHeader + kA + " a.png\n# end: 1 files\n", "line 2" + bad},
        {"no_name", kHeader + kA + " 5\n# end: 1 files\n", "line 2" + bad},
        {"empty_name", kHeader + kA + " 5 \n# end: 1 files\n", "line 2" + bad},
        {"a_name_twice", kHeader + kA + " 5 a\n" + kA + " 6 a\n# end: 2 files\n", "line 3" + bad},
    };
}

class IntegrityList : public ::testing::TestWithParam<ListCase> {};

TEST_P(IntegrityList, ReadsOrGivesItsReason) {
    std::string problem;
    auto entries = AssetLocator::parseIntegrity(GetParam().text, problem);
    // The whole message is compared, so a change in the reader's wording has to be made in the
    // table too.
    EXPECT_EQ(problem, GetParam().problem);
    EXPECT_EQ(entries.size(), GetParam().files);
}

// GoogleTest builds the test's name from this string, so the names in the table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, IntegrityList, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The size ends at the first space after it and the rest of the line is the name: " 1234 a b.png"
// is size 1234 and name "a b.png".
TEST(IntegrityList, KeepsEachFilesDigestAndSize) {
    std::string problem;
    auto entries = AssetLocator::parseIntegrity(
        kHeader + kDigits + " 1234 a b.png\n" + kA + " 0 c\n# end: 2 files\n", problem);
    ASSERT_EQ(problem, "");
    // Asked before the lookups below, because operator[] would add an entry for a name that is not
    // there.
    ASSERT_EQ(entries.count("a b.png"), 1u);
    EXPECT_EQ(entries["a b.png"].sha256, kDigits);
    EXPECT_EQ(entries["a b.png"].size, 1234u);
    EXPECT_EQ(entries["c"].size, 0u);
}

// A line made for 37 lines must read back as 37, and must not read when another unit is asked for.
TEST(EndLine, IsMadeAsItIsRead) {
    size_t count = 0;
    EXPECT_TRUE(engine::EndLine::read(engine::EndLine::make(37, "lines"), "lines", count));
    EXPECT_EQ(count, 37u);
    EXPECT_FALSE(engine::EndLine::read(engine::EndLine::make(37, "lines"), "files", count));
    // An empty line in the middle is kept, so line numbers counted from the pieces stay right.
    EXPECT_EQ(engine::EndLine::split("a\n\nb"), (std::vector<std::string_view>{"a", "", "b"}));
    // A break at the very end closes the last line and does not begin an empty one.
    EXPECT_EQ(engine::EndLine::split("a\n"), (std::vector<std::string_view>{"a"}));
}

// The end of the name decides: "a.txt.png" has the picture's limit and "txt" without its dot the
// general one. ".txt" counts as text, although std::filesystem sees no extension in such a name.
TEST(AssetSizeLimit, ByKindOfFile) {
    constexpr size_t kMB = 1024 * 1024;
    const std::pair<const char*, size_t> cases[] = {
        {"pages.txt", 4 * kMB},
        {".txt", 4 * kMB},
        {"txt", 64 * kMB},
        {"a.plist", 16 * kMB},
        {"Comfortaa-Bold.ttf", 32 * kMB},
        {"font.otf", 32 * kMB},
        {"page-main.png", 64 * kMB},
        {"MUSIC.mp3", 64 * kMB},
        {"a.txt.png", 64 * kMB},
    };
    for (const auto& [name, limit] : cases) EXPECT_EQ(AssetLocator::sizeLimit(name), limit) << name;
}

// A folder for this process with another inside it, so a test can make the inner one the root and
// have real files just outside.
class AssetFolder : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("booboo-asset-folder-" + std::to_string(getpid()));
        // An earlier run that stopped half-way may have left a folder under the same process
        // number.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "inner");
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        // The runtime is taken down while the folder is still there.
        FreshRuntime::TearDown();
        fs::remove_all(folder_);
    }
    // One byte is enough, since these tests look at names and not at pictures. The temporary
    // stream closes at the end of the statement, so the file is complete for the next call.
    void write(const fs::path& file) { std::ofstream(file) << "x"; }
    fs::path folder_;
    std::vector<std::string> lines_;
};

// Names that would leave the folder are missing, reported once each, as files not there are.
TEST_F(AssetFolder, NamesLeavingTheFolderAreMissing) {
    write(folder_ / "inner" / "a.png");
    write(folder_ / "outside.png");
    // The root is the inner folder, so "../outside.png" leads to a file that does exist: refusing
    // it comes from the name and not from a missing file.
    AssetLocator locator(folder_ / "inner");
    EXPECT_TRUE(locator.read("a.png"));
    EXPECT_TRUE(locator.contains("a.png"));
    for (const std::string& name :
         std::vector<std::string>{"../outside.png", "", (folder_ / "outside.png").string(),
                                  "x/../../outside.png", "nothing.png", "."}) {
        // Each name is read twice and then asked for with contains, yet may add only one line to
        // the log.
        EXPECT_FALSE(locator.read(name)) << name;
        EXPECT_FALSE(locator.read(name)) << name;
        EXPECT_FALSE(locator.contains(name)) << name;
    }
    // Six names, one line each, after three questions about each.
    ASSERT_EQ(lines_.size(), 6u);
    EXPECT_NE(lines_[0].find("asset missing: ../outside.png"), std::string::npos) << lines_[0];
    // A new folder reports again.
    locator.setRoot(folder_);
    // This name was reported under the old root, so a seventh line shows that setRoot forgets what
    // was already reported.
    EXPECT_FALSE(locator.read("nothing.png"));
    EXPECT_EQ(lines_.size(), 7u);
}

TEST_F(AssetFolder, HoldsTheGamesFilesWithAPictureOrTheList) {
    EXPECT_FALSE(AssetLocator::holdsGameFiles(folder_));
    write(folder_ / ".png");
    write(folder_ / "notes.txt");
    EXPECT_FALSE(AssetLocator::holdsGameFiles(folder_)) << "a hidden file named .png";
    write(folder_ / "a.png");
    EXPECT_TRUE(AssetLocator::holdsGameFiles(folder_));
    write(folder_ / "inner" / AssetLocator::kIntegrityFile);
    // The inner folder holds the list and no picture: the list alone is enough.
    EXPECT_TRUE(AssetLocator::holdsGameFiles(folder_ / "inner"));
}

}  // namespace
