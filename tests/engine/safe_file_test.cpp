// The one way files are read and written whole: what each kind of node a path can name gives,
// the limit to the byte, a process whose standard input is closed, and writes onto a full disk
// or a device. Every node is made in the test's own folder (device nodes and the tmpfs need
// root, as CI runs; without it those cases skip).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/SafeFile.h"
#include "engine/settings/SettingsStore.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;
using engine::SafeRead;

namespace {

class SafeFileTest : public ::testing::Test {
  protected:
    fs::path at(const std::string& name) const { return scratch_ / name; }
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(at(name), std::ios::binary) << bytes;
        return at(name);
    }

    testsupport::ScratchFolder scratch_{"safe"};
    const fs::path& folder_ = scratch_.path();
};

struct NodeCase {
    const char* name;
    // Makes the node and gives the path to read, or an empty path when it cannot be made here.
    std::function<fs::path(const fs::path& folder)> make;
    SafeRead::Status status;
    const char* why;
};

fs::path device(const fs::path& at, mode_t type, unsigned major, unsigned minor) {
    return ::mknod(at.c_str(), type | 0666, makedev(major, minor)) == 0 ? at : fs::path{};
}

TEST_F(SafeFileTest, EachKindOfNodeIsReadOrNamedAndLeftAlone) {
    using Status = SafeRead::Status;
    const NodeCase cases[] = {
        {"missing", [](const fs::path& f) { return f / "absent"; }, Status::Missing,
         "No such file or directory"},
        {"under a file",
         [](const fs::path& f) {
             std::ofstream(f / "plain") << "x";
             return f / "plain" / "inside";
         },
         Status::Missing, "Not a directory"},
        {"symbolic link loop",
         [](const fs::path& f) {
             fs::create_symlink(f / "loop", f / "loop");
             return f / "loop";
         },
         Status::Unreadable, "Too many levels of symbolic links"},
        {"folder",
         [](const fs::path& f) {
             fs::create_directory(f / "sub");
             return f / "sub";
         },
         Status::NotAFile, "is a folder"},
        {"FIFO",
         [](const fs::path& f) {
             return ::mkfifo((f / "pipe").c_str(), 0666) == 0 ? f / "pipe" : fs::path{};
         },
         Status::NotAFile, "is a FIFO"},
        {"socket",
         [](const fs::path& f) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const fs::path at = f / "sock";
             if (at.string().size() >= sizeof address.sun_path) return fs::path{};
             std::strcpy(address.sun_path, at.c_str());
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound =
                 ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound ? at : fs::path{};
         },
         Status::NotAFile, "is a socket"},
        {"endless character device",
         [](const fs::path& f) { return device(f / "zero", S_IFCHR, 1, 5); }, Status::NotAFile,
         "is a character device"},
        {"block device", [](const fs::path& f) { return device(f / "disk", S_IFBLK, 7, 0); },
         Status::NotAFile, "is a block device"},
        {"one byte over the limit",
         [](const fs::path& f) {
             std::ofstream(f / "big") << std::string(17, 'b');
             return f / "big";
         },
         Status::TooLarge, "is larger than 16 bytes"},
        {"sparse and huge",
         [](const fs::path& f) {
             std::ofstream(f / "huge") << "h";
             fs::resize_file(f / "huge", uintmax_t{1} << 40);
             return f / "huge";
         },
         Status::TooLarge, "is larger than 16 bytes"},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path node = c.make(folder_);
        if (node.empty()) {
            ADD_FAILURE() << "cannot make it here (device nodes need root, as CI runs)";
            continue;
        }
        struct stat before {};
        const bool existed = ::lstat(node.c_str(), &before) == 0;
        const SafeRead read = engine::readFileSafely(node, 16);
        EXPECT_EQ(read.status, c.status);
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.why, c.why);
        EXPECT_TRUE(read.bytes.empty());
        struct stat after {};
        if (existed) {
            ASSERT_EQ(::lstat(node.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
}

// Up to the limit and exactly the bytes; through a symbolic link too.
TEST_F(SafeFileTest, AFileUpToTheLimitIsReadWhole) {
    const std::string sixteen = "0123456789abcdef";
    for (const std::string& bytes : {std::string{}, std::string("x"), sixteen}) {
        SCOPED_TRACE(bytes.size());
        const fs::path file = write("file", bytes);
        errno = EINTR;  // left by some earlier call: the end of the file still ends the read
        const SafeRead read = engine::readFileSafely(file, 16);
        ASSERT_TRUE(read.ok()) << read.why;
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), bytes);
        EXPECT_EQ(read.why, "");
    }
    fs::create_symlink(at("file"), at("link"));
    const SafeRead linked = engine::readFileSafely(at("link"), 16);
    ASSERT_TRUE(linked.ok());
    EXPECT_EQ(linked.bytes.size(), 16u);
}

// A game started with its standard input closed gets descriptor 0 for the first file it opens:
// the reads, the writes and a settings save work with it and leave it closed again.
TEST_F(SafeFileTest, StandardInputClosedStillReadsAndWrites) {
    const fs::path file = write("file", "kept");
    const int saved = ::dup(0);
    ::close(0);
    const SafeRead read = engine::readFileSafely(file, 16);
    const std::string problem = engine::writeFileFully(at("out"), "made", 4);
    bool savedSettings = false;
    {
        engine::SettingsStore settings(at("settings.txt"));
        settings.setBool("sound", true);
        savedSettings = engine::SettingsStore(at("settings.txt")).getBool("sound");
    }
    const bool leftOpen = ::fcntl(0, F_GETFD) != -1;  // each of them closed what it opened
    ::dup2(saved, 0);
    ::close(saved);
    ASSERT_TRUE(read.ok()) << read.why;
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "kept");
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(savedSettings);
    EXPECT_FALSE(leftOpen);
    std::ifstream in(at("out"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "made");
}

TEST_F(SafeFileTest, AWriteThatFailsSaysWhyAndLeavesNoHalfFile) {
    const std::string bytes(64 * 1024, 'p');
    EXPECT_EQ(engine::writeFileFully(at("absent") / "file", bytes.data(), bytes.size()),
              "No such file or directory");

    const fs::path disk = scratch_.fullDisk();
    ASSERT_FALSE(disk.empty()) << "mounting a tmpfs needs root, as CI runs";
    EXPECT_EQ(engine::writeFileFully(disk / "picture.png", bytes.data(), bytes.size()),
              "No space left on device");
    EXPECT_FALSE(fs::exists(disk / "picture.png"));

    // A device written to stays a device: the full one fails every write, the null one none.
    const fs::path full = device(at("full-device"), S_IFCHR, 1, 7);
    const fs::path null = device(at("null-device"), S_IFCHR, 1, 3);
    ASSERT_FALSE(full.empty() || null.empty()) << "mknod needs root, as CI runs";
    EXPECT_EQ(engine::writeFileFully(full, bytes.data(), bytes.size()), "No space left on device");
    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_EQ(engine::writeFileFully(null, bytes.data(), bytes.size()), "");
    EXPECT_TRUE(fs::is_character_file(null));

    // A whole file replaces what was there.
    write("file", std::string(100, 'o'));
    EXPECT_EQ(engine::writeFileFully(at("file"), "new", 3), "");
    EXPECT_EQ(fs::file_size(at("file")), 3u);
}

TEST_F(SafeFileTest, FolderNamesAreTheEntriesWithoutDots) {
    write("a", "");
    write(".hidden", "");
    fs::create_directory(at("sub"));
    std::vector<std::string> names = engine::folderNames(folder_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "sub"}));
    EXPECT_TRUE(engine::folderNames(at("absent")).empty());
    EXPECT_TRUE(engine::folderNames(at("a")).empty());
}

}  // namespace
