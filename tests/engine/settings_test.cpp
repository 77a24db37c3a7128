// The settings store: values by key, kept across runs in a file that a crash cannot damage.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"
#include "tests/support/FreshRuntime.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty text, so a comparison with expected contents fails for it too.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary: it is closed, and the text flushed, at the end of the statement,
// before a store can read the file. Earlier contents are cut off.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnv {
  public:
    // A null value removes the variable, while "" sets it to an empty text; the default path test
    // needs both.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, since the pointer getenv gives may no longer be valid after the setenv
        // below.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Gives each test a fresh folder and collects every log line, so that a test can check both what
// the file holds and what was warned about.
class SettingsStoreTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::to_string(::getpid()) + "-" + test->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold a '/'
        folder_ = fs::temp_directory_path() / ("booboo-settings-" + name);
        // A run that was killed may have left a folder of the same name, and process ids come
        // round again.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "settings.txt";
        // The sink holds a pointer to this fixture and receives the lines of every store in the
        // test, so tests that compare stores clear lines_ in between.
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
    }

    void TearDown() override {
        FreshRuntime::TearDown();
        fs::remove_all(folder_);
    }

    // The warnings seen, without their time stamps.
    std::vector<std::string> warnings() const {
        std::vector<std::string> found;
        for (const auto& line : lines_) {
            // The mark is 11 characters long, so the text kept starts right after it: "...]
            // warning: cut" gives "cut".
            auto at = line.find("] warning: ");
            if (at != std::string::npos) found.push_back(line.substr(at + 11));
        }
        return found;
    }

    fs::path folder_;
    fs::path file_;
    std::vector<std::string> lines_;
};

TEST_F(SettingsStoreTest, MissingFileGivesDefaultsQuietly) {
    engine::SettingsStore store(file_);
    EXPECT_FALSE(store.getBool("Level2"));
    EXPECT_TRUE(store.all().empty());
    EXPECT_EQ(store.file(), file_);
    EXPECT_TRUE(lines_.empty());
}

TEST_F(SettingsStoreTest, ValuesSurviveANewStore) {
    // Keys chosen to confuse a reader of "key=value" lines: spaces at the ends, an equals sign
    // inside or in front, which must not be taken for the one before the value, and a leading '#'
    // as the header line has.
    const std::vector<std::pair<std::string, bool>> values = {
        {"Level2", true}, {"Level3", false},   {"View Scale", true}, {" padded key ", true},
        {"a=b", true},    {"=leading", false}, {"Stufe ä", true},    {"#hash", true},
        {"x", true},      {"y", false},
    };
    {
        // This store is gone before the next one opens, so the values can only come from the file.
        engine::SettingsStore store(file_);
        for (const auto& [key, value] : values) store.setBool(key, value);
    }
    engine::SettingsStore reread(file_);
    for (const auto& [key, value] : values) EXPECT_EQ(reread.getBool(key), value) << key;
    EXPECT_EQ(reread.all().size(), values.size());
    // Neither the beginning of a key nor another letter case may match "View Scale".
    EXPECT_FALSE(reread.getBool("View"));
    EXPECT_FALSE(reread.getBool("view scale"));
    EXPECT_TRUE(warnings().empty());
}

TEST_F(SettingsStoreTest, SettingAgainOverwrites) {
    engine::SettingsStore store(file_);
    store.setBool("Level2", true);
    store.setBool("Level2", false);
    EXPECT_FALSE(engine::SettingsStore(file_).getBool("Level2"));
}

// Every launch sets the run flags back to false: a value the file already holds is not
// written again (each write waits for the disk), but a key the file lacks still is.
TEST_F(SettingsStoreTest, SettingTheValueTheFileHoldsWritesNothing) {
    engine::SettingsStore store(file_);
    // The key is absent, so getBool would already answer false, yet the line is written: an absent
    // key and a stored false are told apart here.
    store.setBool("Level2", false);
    EXPECT_EQ(readText(file_), "# booboo-clinic settings 1\nLevel2=false\n");
    // Changed behind the store's back: only a write by the store would undo it.
    writeText(file_, "# booboo-clinic settings 1\nLevel3=true\n");
    // The store compares with the values it holds in memory and does not look at the file again,
    // so the foreign text stays.
    store.setBool("Level2", false);
    EXPECT_EQ(readText(file_), "# booboo-clinic settings 1\nLevel3=true\n");
    // A real change writes the whole file from memory, which is why the foreign Level3 line
    // disappears instead of being merged.
    store.setBool("Level2", true);
    EXPECT_EQ(readText(file_), "# booboo-clinic settings 1\nLevel2=true\n");
}

// The keys are set in one order and expected in the other: the lines are sorted by key, so equal
// settings give equal files.
TEST_F(SettingsStoreTest, FileHoldsTheDocumentedFormat) {
    engine::SettingsStore store(file_);
    store.setBool("View Scale", false);
    store.setBool("Level2", true);
    EXPECT_EQ(readText(file_), "# booboo-clinic settings 1\nLevel2=true\nView Scale=false\n");
}

TEST_F(SettingsStoreTest, WriteLeavesNoTemporaryFile) {
    // As a crash in the middle of an earlier write would have left it.
    writeText(folder_ / "settings.txt.tmp", "# booboo-clinic settings 1\nLev");
    engine::SettingsStore store(file_);
    store.setBool("Level3", true);
    EXPECT_FALSE(fs::exists(folder_ / "settings.txt.tmp"));
    // Exactly one entry, the settings file, so a temporary file under any other name would be
    // noticed as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    EXPECT_TRUE(engine::SettingsStore(file_).getBool("Level3"));
}

TEST_F(SettingsStoreTest, CreatesMissingFolders) {
    // Neither "a" nor "b" exists yet; the store has to make both before it can write.
    fs::path nested = folder_ / "a" / "b" / "settings.txt";
    engine::SettingsStore(nested).setBool("Level2", true);
    EXPECT_TRUE(engine::SettingsStore(nested).getBool("Level2"));
}

// Runs the test below once for each damaged content. The names of such tests hold a '/', which
// SetUp replaces to keep the folder a single level.
class DamagedSettingsTest : public SettingsStoreTest,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(DamagedSettingsTest, ReplacedByDefaultsWithOneWarning) {
    writeText(file_, GetParam());
    engine::SettingsStore store(file_);
    // Opening alone must find the damage, warn and rewrite the file; no value is set before these
    // checks.
    EXPECT_TRUE(store.all().empty());
    EXPECT_FALSE(store.getBool("Level2"));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find(file_.string()), std::string::npos) << warnings()[0];

    // The file was rewritten whole: the next run reads it without complaint.
    EXPECT_EQ(readText(file_), "# booboo-clinic settings 1\n");
    // Drops the warning already checked, so that the last check counts only what the later stores
    // say.
    lines_.clear();
    engine::SettingsStore again(file_);
    again.setBool("Level2", true);
    EXPECT_TRUE(engine::SettingsStore(file_).getBool("Level2"));
    EXPECT_TRUE(warnings().empty());
}

// An empty file counts as damaged, though a missing one does not. Beyond that: no header, a value
// other than true or false, a line without a value, an empty key, and Windows line ends. The last
// text starts with a null byte, so its length of 7 is given; without it the string would end at
// once and repeat the empty case.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedSettingsTest,
                         ::testing::Values("", "garbage\n", "Level2=true\n",
                                           "# booboo-clinic settings 1\nLevel2=yes\n",
                                           "# booboo-clinic settings 1\nLevel2\n",
                                           "# booboo-clinic settings 1\n=true\n",
                                           "# booboo-clinic settings 1\r\nLevel2=true\r\n",
                                           std::string("\x00\xff\x13junk", 7)));

TEST_F(SettingsStoreTest, UnwritableFileWarnsOnceAndKeepsTheValue) {
    // A plain file where the folder should be: no write can succeed, even for root.
    writeText(folder_ / "blocker", "");
    fs::path file = folder_ / "blocker" / "settings.txt";
    engine::SettingsStore store(file);
    store.setBool("Level2", true);
    // A second failed save, which must not add a second warning; the value is still kept in
    // memory.
    store.setBool("Level3", true);
    EXPECT_TRUE(store.getBool("Level2"));
    EXPECT_TRUE(store.getBool("Level3"));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find(file.string()), std::string::npos) << warnings()[0];
}

TEST_F(SettingsStoreTest, FolderGivenAsFileKeepsTheSettingsInMemoryWithOneWarning) {
    engine::SettingsStore store(folder_);
    store.setBool("Level2", true);
    EXPECT_TRUE(store.getBool("Level2"));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("is a folder"), std::string::npos) << warnings()[0];
    fs::path stray = folder_;
    // The += joins the text to the folder's own name, giving a neighbour "NAME.tmp", where / would
    // give a file inside it.
    stray += ".tmp";
    EXPECT_FALSE(fs::exists(stray)) << "nothing written beside the folder";
    EXPECT_TRUE(fs::is_empty(folder_));
}

// The browser copies the file to lasting storage after each write: only writes that happened.
TEST_F(SettingsStoreTest, SavedHandlerRunsAfterEachWriteThatReachedTheFile) {
    engine::SettingsStore store(file_);
    std::vector<std::string> seen;
    // Reading the file from within the handler shows that the new text is already in place when
    // the handler is called.
    store.setSavedHandler([&] { seen.push_back(readText(file_)); });
    store.setBool("Level2", true);
    store.setBool("Level2", true);  // already held: nothing written
    store.setBool("Level3", false);
    // Three calls but two writes, since the repeated value is skipped.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "# booboo-clinic settings 1\nLevel2=true\nLevel3=false\n");

    writeText(folder_ / "blocker", "");
    engine::SettingsStore unwritable(folder_ / "blocker" / "settings.txt");
    int calls = 0;
    unwritable.setSavedHandler([&] { ++calls; });
    unwritable.setBool("Level2", true);
    EXPECT_EQ(calls, 0);
}

// Written as it is, such a key would break into two lines and the next run would find a damaged
// file. It is refused as a whole: not kept in memory, not written, and warned about once.
TEST_F(SettingsStoreTest, KeyWithLineBreakIsRefused) {
    engine::SettingsStore store(file_);
    store.setBool("Level2\nLevel3", true);
    EXPECT_TRUE(store.all().empty());
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(engine::SettingsStore(file_).all().empty());
}

// A headless run without a file keeps its settings in memory: the answers and warnings of a
// file store, with no file read or written.
TEST_F(SettingsStoreTest, InMemoryStoreAnswersAsAFileStoreDoes) {
    engine::SettingsStore onDisk(file_);
    engine::SettingsStore inMemory;
    int saved = 0;
    inMemory.setSavedHandler([&] { ++saved; });
    // Covers a first false, a change, a change back, and keys a store may refuse: one with a line
    // break and an empty one. Whatever the file store does with them, the other must do too.
    const std::pair<std::string, bool> changes[] = {
        {"Level2", false}, {"Level2", true},   {"View Scale", true}, {"a=b", true},
        {"Level2", false}, {"bad\nkey", true}, {"", true},
    };
    for (const auto& [key, value] : changes) {
        onDisk.setBool(key, value);
        // Both stores log into the same lines_, so the first one's warnings are copied and cleared
        // before the second takes the same change.
        std::vector<std::string> warnedOnDisk = warnings();
        lines_.clear();
        inMemory.setBool(key, value);
        EXPECT_EQ(warnings(), warnedOnDisk) << key;
        lines_.clear();
        EXPECT_EQ(inMemory.all(), onDisk.all()) << key;
        EXPECT_EQ(inMemory.getBool(key), onDisk.getBool(key)) << key;
    }
    EXPECT_FALSE(inMemory.getBool("never set"));
    EXPECT_TRUE(inMemory.file().empty());
    // The handler stands for writes that reached a file, so it stays silent here even though
    // values changed.
    EXPECT_EQ(saved, 0);
    // A second store in memory starts empty: nothing is shared between them.
    EXPECT_TRUE(engine::SettingsStore().all().empty());
}

TEST(SettingsDefaultPath, FollowsTheUsersDataFolder) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(engine::SettingsStore::defaultPath(),
                  fs::path("/data/home/booboo-clinic/settings.txt"));
    }
    {
        // An empty XDG_DATA_HOME must count as not set; used as it is, it would lose the folder
        // under HOME.
        ScopedEnv data("XDG_DATA_HOME", "");
        ScopedEnv home("HOME", "/home/kid");
        EXPECT_EQ(engine::SettingsStore::defaultPath(),
                  fs::path("/home/kid/.local/share/booboo-clinic/settings.txt"));
    }
    {
        // Null takes the variable away altogether, and the answer must be the same as for the
        // empty one.
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/kid");
        EXPECT_EQ(engine::SettingsStore::defaultPath(),
                  fs::path("/home/kid/.local/share/booboo-clinic/settings.txt"));
    }
}

}  // namespace
