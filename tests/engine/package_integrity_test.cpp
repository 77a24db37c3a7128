// The packaged files checked against the asset generator's list of sizes and SHA-256 sums
// before anything decodes them: a damaged or swapped file is one warning and then as missing.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/Sha256.h"
#include "engine/log/Log.h"
#include "tests/support/FreshRuntime.h"

namespace {

namespace fs = std::filesystem;

// Checks the digest function against known sums, then has an AssetLocator read files from a folder
// that holds a list of sizes and sums. The fixture writes files and list with this same helper and
// sets the locator's root afterwards; tests then damage a file or the list and count the lines
// that reach the event sink. Files changed after the root was set are still caught, so the
// comparison happens when a file is asked for. The last test runs the same check over the real
// packaged folder.
std::string sha(const std::string& text) {
    return engine::sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The lengths cover the padding cases of a 64-byte block: no data, a short block, one where
    // the length spills over, an exactly full block, and 1000 bytes, which are 15 full blocks and
    // 40 bytes more.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000, 'a'),
         "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha(c.text), c.digest) << c.text.size() << " bytes";
}

// Every byte value, at the lengths around the one and two padding blocks (digests by another
// implementation).
TEST(Sha256, LengthsAroundThePadding) {
    struct Case {
        size_t size;
        const char* digest;
    };
    const Case cases[] = {
        {55, "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
        {57, "35df609437dcfea3279283ab79fd554e2bf78f8f7ae2de532d8ee300b09e8f73"},
        {63, "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
        {65, "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
        {119, "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
        {120, "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
        {128, "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
        {129, "307f8fc2c1622b92762e818d39a185d4d667ad49a4b07ceae1f4afa008a93ec4"},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.size; ++i) text += static_cast<char>((i * 7 + 3) & 0xFF);
        EXPECT_EQ(sha(text), c.digest) << c.size << " bytes";
    }
}

// The bytes end where a page the process may not read begins: reading one past the end of a file's
// bytes would stop the game, so every length ending there must give the digest of its copy.
TEST(Sha256, ReadsNoBytePastTheEnd) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* pages =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto* bytes = static_cast<uint8_t*>(pages);
    for (size_t i = 0; i < page; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    ASSERT_EQ(mprotect(bytes + page, page, PROT_NONE), 0);
    for (size_t size = 0; size <= 130; ++size) {
        const uint8_t* data = bytes + page - size;
        std::string copy(reinterpret_cast<const char*>(data), size);
        EXPECT_EQ(engine::sha256Hex(data, size), sha(copy)) << size;
    }
    munmap(pages, 2 * page);
}

class IntegrityTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("booboo-integrity-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        engine::events().setSink([this](const std::string& line) { lines_.push_back(line); });
        write("tool.png", "the real picture");
        write("sound.mp3", "the real sound");
        write("loose.txt", "a file nobody listed");
        writeList({{"tool.png", "the real picture"}, {"sound.mp3", "the real sound"}});
        locator_.setRoot(folder_);
    }
    void TearDown() override {
        FreshRuntime::TearDown();
        // Comes after the base class's tear-down, so the files exist for as long as the runtime
        // does.
        fs::remove_all(folder_);
    }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    void writeList(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string list = "# booboo-clinic packaged files 1\n";
        for (const auto& [name, text] : files) {
            list += sha(text) + " " + std::to_string(text.size()) + " " + name + "\n";
        }
        list += "# end: " + std::to_string(files.size()) + " files\n";
        write(engine::AssetLocator::kIntegrityFile, list);
    }

    fs::path folder_;
    engine::AssetLocator locator_;
    std::vector<std::string> lines_;
};

TEST_F(IntegrityTest, IntactAndUnlistedFilesLoadQuietly) {
    EXPECT_TRUE(locator_.read("tool.png"));
    EXPECT_TRUE(locator_.resolve("sound.mp3"));
    EXPECT_TRUE(locator_.read("loose.txt"));
    EXPECT_TRUE(lines_.empty()) << lines_[0];
}

TEST_F(IntegrityTest, ADamagedFileIsOneWarningThenMissing) {
    // Still 16 bytes, so the size agrees and the sum alone gives the damage away. The next file
    // has 5 bytes instead of 14.
    write("tool.png", "the real pictur!");  // same size, other bytes
    write("sound.mp3", "short");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(locator_.read("tool.png"));
        EXPECT_FALSE(locator_.resolve("tool.png"));
        EXPECT_FALSE(locator_.resolve("sound.mp3"));
    }
    // Six refused requests leave two lines: a damaged file is reported the first time and refused
    // silently from then on.
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_NE(lines_[0].find("warning: asset damaged: tool.png"), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[1].find("asset damaged: sound.mp3"), std::string::npos) << lines_[1];
}

TEST_F(IntegrityTest, ADamagedListChecksNothingAndSaysSo) {
    write(engine::AssetLocator::kIntegrityFile, "# booboo-clinic packaged files 1\nnot a line\n");
    write("tool.png", "anything at all");
    // The root is set again so that the changed list is taken up.
    locator_.setRoot(folder_);
    // With the list refused as a whole, even a picture whose bytes no longer match its old entry
    // is read.
    EXPECT_TRUE(locator_.read("tool.png"));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("asset damaged: integrity.txt"), std::string::npos) << lines_[0];
}

// A listed file grown past what its kind may hold is unreadable, not read to check it; a list that
// cannot be read (here a folder) checks nothing and says so once.
TEST_F(IntegrityTest, AListedFileTooLargeForItsKindIsUnreadable) {
    const std::string big(4 * 1024 * 1024 + 1, 'x');
    write("big.txt", big);
    writeList({{"tool.png", "the real picture"}, {"big.txt", big}});
    locator_.setRoot(folder_);
    EXPECT_FALSE(locator_.resolve("big.txt"));
    EXPECT_FALSE(locator_.read("big.txt"));
    EXPECT_TRUE(locator_.read("tool.png"));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("asset unreadable: big.txt ("), std::string::npos) << lines_[0];
}

TEST_F(IntegrityTest, AListThatDoesNotReadChecksNothing) {
    fs::remove(folder_ / engine::AssetLocator::kIntegrityFile);
    fs::create_directories(folder_ / engine::AssetLocator::kIntegrityFile);
    write("tool.png", "anything at all");
    locator_.setRoot(folder_);
    EXPECT_TRUE(locator_.read("tool.png"));
    EXPECT_FALSE(locator_.isPackaged("tool.png"));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("asset damaged: integrity.txt ("), std::string::npos) << lines_[0];
    EXPECT_NE(lines_[0].find("; nothing is checked)"), std::string::npos) << lines_[0];
}

// The generator writes the list with the files; a file changed without running it again would
// be refused by the game, so every packaged file must match.
TEST(PackagedFiles, EveryListedFileMatchesTheList) {
    std::vector<std::string> lines;
    engine::events().setSink([&](const std::string& line) { lines.push_back(line); });
    engine::AssetLocator locator(BOOBOO_DEFAULT_ASSET_DIR);
    int listed = 0;
    for (const auto& entry : fs::directory_iterator(BOOBOO_DEFAULT_ASSET_DIR)) {
        std::string name = entry.path().filename().string();
        if (name == engine::AssetLocator::kIntegrityFile) continue;
        EXPECT_TRUE(locator.read(name)) << name;
        ++listed;
    }
    // The sink refers to the local vector, so it has to be removed before the test returns.
    engine::events().setSink(nullptr);
    // Guards against a wrong or nearly empty folder, for which the loop would pass without
    // checking much.
    EXPECT_GT(listed, 100);
    EXPECT_TRUE(lines.empty()) << lines[0] << " (run python3 assets/generate.py manifest)";
}

}  // namespace
