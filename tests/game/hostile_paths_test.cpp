// Whatever a path names, the game neither blocks, nor fills memory, nor replaces it: the
// settings file, the script and every packaged file as a folder, a FIFO, a device, a socket or
// a file far too large; a symbolic link as the settings file; a full disk under a screenshot, a
// dump, the settings and a recording; no display for the window. Every hostile node is made
// here, inside the test's own temporary folder (private device nodes with mknod, FIFOs with
// mkfifo, small tmpfs mounts), and goes with it. Device nodes and mounts need root, as CI has;
// elsewhere those cases are skipped, saying so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/Program.h"

using namespace gamerun;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = BOOBOO_DEFAULT_ASSET_DIR;
const std::string kTour = std::string(BOOBOO_SCRIPTS) + "/../abuse/tour.script";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> warningsIn(const std::string& output) {
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (auto at = line.find("] warning: "); at != std::string::npos) {
            found.push_back(line.substr(at + 11));
        }
    }
    return found;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// ------------------------------------------------------------------ hostile nodes

enum class Kind { Folder, Fifo, EndlessDevice, NullDevice, FullDevice, Socket, TooLarge };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Folder:
            return "Folder";
        case Kind::Fifo:
            return "Fifo";
        case Kind::EndlessDevice:
            return "EndlessDevice";
        case Kind::NullDevice:
            return "NullDevice";
        case Kind::FullDevice:
            return "FullDevice";
        case Kind::Socket:
            return "Socket";
        case Kind::TooLarge:
            return "TooLarge";
    }
    return "";
}

// Makes `at` a node of that kind (a file of limit + 1 bytes for TooLarge, sparse, so it costs
// nothing). Empty when made; otherwise why it cannot be here, for a skip.
std::string makeNode(const fs::path& at, Kind kind, size_t limit = 0) {
    auto device = [&](unsigned minor) -> std::string {
        // Private copies of the machine's zero (never ends), null and full (every write fails
        // with "no space") devices: the same numbers, in the test's own folder.
        if (::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return {};
        return "mknod needs root (CAP_MKNOD), as CI runs";
    };
    switch (kind) {
        case Kind::Folder:
            fs::create_directory(at);
            return {};
        case Kind::Fifo:
            return ::mkfifo(at.c_str(), 0666) == 0 ? "" : "mkfifo failed";
        case Kind::EndlessDevice:
            return device(5);
        case Kind::NullDevice:
            return device(3);
        case Kind::FullDevice:
            return device(7);
        case Kind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (at.string().size() >= sizeof address.sun_path) return "socket path too long";
            std::strcpy(address.sun_path, at.c_str());
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);  // the socket's node stays in the folder
            return bound ? "" : "bind failed";
        }
        case Kind::TooLarge: {
            std::ofstream(at, std::ios::binary) << "x";
            fs::resize_file(at, limit + 1);
            return {};
        }
    }
    return "unknown kind";
}

// What a node is, to tell that the game left it as it was.
std::string identity(const fs::path& at) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return "gone";
    return std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_rdev) + " " +
           std::to_string(info.st_ino);
}

// A small tmpfs inside the test's folder, filled to the last byte; unmounted and removed when
// this goes. Needs root.
class FullDisk {
  public:
    explicit FullDisk(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            problem_ = "mounting a tmpfs needs root, as CI runs";
            return;
        }
        mounted_ = true;
    }
    // Fills what is left; anything written after this fails with "no space".
    void fill() {
        std::ofstream filler(at_ / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
        filler.close();
        // The last partial block too.
        for (std::ofstream more(at_ / "filler", std::ios::binary | std::ios::app);
             more.put('f') && more.flush();) {
        }
    }
    ~FullDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(at_, ec);
    }
    const std::string& problem() const { return problem_; }
    fs::path operator/(const std::string& name) const { return at_ / name; }

  private:
    fs::path at_;
    bool mounted_ = false;
    std::string problem_;
};

std::string scriptFile(const TempDir& dir, const std::string& text) {
    const std::string file = dir.file("run.script");
    writeText(file, text);
    return file;
}

// ------------------------------------------------------------------ the settings path

struct SettingsNode {
    Kind kind;
    const char* what;  // as the warning names it
};

class SettingsOnANodeTest : public ::testing::TestWithParam<SettingsNode> {};

// A device (the endless, the null and the full one), a FIFO, a socket or a folder: one warning,
// the run plays on with settings in memory, and the node is exactly as it was, with nothing
// written beside it. The FIFO would have blocked the start, the endless device filled memory.
TEST_P(SettingsOnANodeTest, IsOneWarningAndLeftUntouched) {
    const TempDir dir("settings-node");
    const fs::path node = dir.file("settings.txt");
    if (std::string skip = makeNode(node, GetParam().kind); !skip.empty()) GTEST_SKIP() << skip;
    const std::string before = identity(node);
    const std::string script = scriptFile(dir, "wait 3\ndump\n");
    const std::set<std::string> names = namesIn(dir.path());

    Program game({"--headless", "--settings", node.string(), "--script", script});
    EXPECT_EQ(game.finish(), 0);
    const auto warnings = warningsIn(game.output());
    ASSERT_EQ(warnings.size(), 1u) << game.output().substr(0, 2000);
    EXPECT_THAT(warnings[0], HasSubstr(std::string("settings file is ") + GetParam().what));
    EXPECT_THAT(warnings[0], HasSubstr(node.string()));
    EXPECT_THAT(game.output(), HasSubstr("\"Level2\": false"));
    EXPECT_EQ(identity(node), before) << "the node was replaced";
    EXPECT_EQ(namesIn(dir.path()), names);
    if (GetParam().kind == Kind::Folder) {
        EXPECT_TRUE(fs::is_empty(node));
    }
}

INSTANTIATE_TEST_SUITE_P(Nodes, SettingsOnANodeTest,
                         ::testing::Values(SettingsNode{Kind::Folder, "a folder"},
                                           SettingsNode{Kind::Fifo, "a FIFO"},
                                           SettingsNode{Kind::EndlessDevice, "a character device"},
                                           SettingsNode{Kind::NullDevice, "a character device"},
                                           SettingsNode{Kind::FullDevice, "a character device"},
                                           SettingsNode{Kind::Socket, "a socket"}),
                         [](const auto& info) { return std::string(nameOf(info.param.kind)); });

// A link to a device is refused the same way, and the link and the device both stay.
TEST(SettingsPath, ALinkToADeviceIsRefusedAndBothStay) {
    const TempDir dir("settings-link-node");
    const fs::path node = dir.file("null");
    if (std::string skip = makeNode(node, Kind::NullDevice); !skip.empty()) GTEST_SKIP() << skip;
    const fs::path link = dir.file("settings.txt");
    fs::create_symlink("null", link);
    const std::string nodeBefore = identity(node), linkBefore = identity(link);
    Program game(
        {"--headless", "--settings", link.string(), "--script", scriptFile(dir, "wait 3\ndump\n")});
    EXPECT_EQ(game.finish(), 0);
    const auto warnings = warningsIn(game.output());
    ASSERT_EQ(warnings.size(), 1u) << game.output().substr(0, 2000);
    EXPECT_THAT(warnings[0], HasSubstr("settings file is a character device"));
    EXPECT_EQ(identity(node), nodeBefore);
    EXPECT_EQ(identity(link), linkBefore);
}

// A dotfile manager's link: the save replaces what it points to, and the link stays a link.
// ("Kept" is a key the game never sets: it stays as the file had it.)
// Relative links, a chain of two, and a link to a file not made yet.
TEST(SettingsPath, ALinkIsFollowedAndStays) {
    const TempDir dir("settings-link");
    fs::create_directory(dir.file("dotfiles"));
    const fs::path real = dir.file("dotfiles/settings.txt");
    writeText(real, "# booboo-clinic settings 1\nKept=true\n");
    fs::create_symlink("dotfiles/settings.txt", dir.file("one.txt"));
    fs::create_symlink("one.txt", dir.file("two.txt"));
    fs::create_symlink("dotfiles/later.txt", dir.file("dangling.txt"));
    for (const char* name : {"one.txt", "two.txt", "dangling.txt"}) {
        const fs::path link = dir.file(name);
        const fs::path target = fs::read_symlink(link);
        Program game({"--headless", "--settings", link.string(), "--script",
                      scriptFile(dir, "wait 3\ndump\n")});
        EXPECT_EQ(game.finish(), 0) << name;
        EXPECT_TRUE(warningsIn(game.output()).empty()) << name << game.output().substr(0, 2000);
        ASSERT_TRUE(fs::is_symlink(link)) << name << ": replaced by a file";
        EXPECT_EQ(fs::read_symlink(link), target) << name;
        const fs::path reached = fs::canonical(link);
        const std::string text = readText(reached);
        EXPECT_TRUE(text.starts_with("# booboo-clinic settings 1\n")) << name << text;
        EXPECT_THAT(text, HasSubstr("Level3=false")) << name << ": the launch's write is there";
        if (reached == fs::canonical(real)) {
            EXPECT_THAT(text, HasSubstr("Kept=true")) << name;
            EXPECT_THAT(game.output(), HasSubstr("\"Kept\": true")) << name;
        }
    }
    EXPECT_EQ(namesIn(dir.file("dotfiles")), (std::set<std::string>{"later.txt", "settings.txt"}))
        << "no temporary file left beside the target";
}

// Over 64 KB is not a settings file: damaged, one warning, defaults, and the read is bounded.
TEST(SettingsPath, AFileOver64KBIsDamaged) {
    const TempDir dir("settings-large");
    const fs::path file = dir.file("settings.txt");
    makeNode(file, Kind::TooLarge, 64 * 1024);
    Program game(
        {"--headless", "--settings", file.string(), "--script", scriptFile(dir, "wait 3\ndump\n")});
    EXPECT_EQ(game.finish(), 0);
    const auto warnings = warningsIn(game.output());
    ASSERT_EQ(warnings.size(), 1u) << game.output().substr(0, 2000);
    EXPECT_THAT(warnings[0], HasSubstr("settings file damaged"));
    EXPECT_LT(fs::file_size(file), 1000u);
    EXPECT_TRUE(readText(file).starts_with("# booboo-clinic settings 1\n"));
}

// A kill in the middle of a save leaves its temporary file; the next save removes it (an older
// game's single name too), but not one of a copy that is saving right now.
TEST(SettingsPath, AStaleTemporaryFileIsRemovedAtTheNextSave) {
    const TempDir dir("settings-stale");
    const fs::path file = dir.file("settings.txt");
    writeText(file, "# booboo-clinic settings 1\nKept=true\n");
    // A process id past the largest the system hands out: no process has it.
    long pidMax = 4194304;
    std::ifstream(std::string("/proc/sys/kernel/pid_max")) >> pidMax;
    const std::string dead = "settings.txt.tmp-" + std::to_string(pidMax + 1) + "-1";
    const std::string live = "settings.txt.tmp-" + std::to_string(::getpid()) + "-7";
    for (const std::string& name : {std::string("settings.txt.tmp"), dead, live}) {
        writeText(dir.file(name), "# booboo-clinic settings 1\nLev");
    }
    Program game(
        {"--headless", "--settings", file.string(), "--script", scriptFile(dir, "wait 3\ndump\n")});
    EXPECT_EQ(game.finish(), 0);
    EXPECT_TRUE(warningsIn(game.output()).empty()) << game.output().substr(0, 2000);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"run.script", "settings.txt", live}));
    EXPECT_THAT(readText(file), HasSubstr("Kept=true"));
}

// A full disk under the settings: one warning naming the file and why, and the file as it was,
// neither empty nor cut, with no temporary file left.
TEST(SettingsPath, AFullDiskKeepsTheFileAsItWas) {
    const TempDir dir("settings-full");
    FullDisk disk(dir.file("disk"));
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    const fs::path file = disk / "settings.txt";
    const std::string before = "# booboo-clinic settings 1\nKept=true\n";
    writeText(file, before);
    disk.fill();
    Program game(
        {"--headless", "--settings", file.string(), "--script", scriptFile(dir, "wait 3\ndump\n")});
    EXPECT_EQ(game.finish(), 0);
    const auto warnings = warningsIn(game.output());
    ASSERT_EQ(warnings.size(), 1u) << game.output().substr(0, 2000);
    EXPECT_THAT(warnings[0], HasSubstr("settings file cannot be written: " + file.string()));
    EXPECT_THAT(warnings[0], HasSubstr("No space left on device"));
    EXPECT_EQ(readText(file), before);
    EXPECT_EQ(namesIn(disk / ""), (std::set<std::string>{"filler", "settings.txt"}));
    EXPECT_THAT(game.output(), HasSubstr("\"Kept\": true"));
}

// ------------------------------------------------------------------ the script

class ScriptOnANodeTest : public ::testing::TestWithParam<SettingsNode> {};

// A script that is not a regular file is refused at once: "-" is the way to stream commands.
TEST_P(ScriptOnANodeTest, IsRefusedWithStatusTwoAndOneLine) {
    const TempDir dir("script-node");
    const fs::path node = dir.file("run.script");
    if (std::string skip = makeNode(node, GetParam().kind, 256u * 1024 * 1024); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    Program game({"--headless", "--script", node.string()});
    EXPECT_EQ(game.finish(), 2);
    EXPECT_EQ(game.errors(), std::vector<std::string>{
                                 "booboo: --script: '" + node.string() + "' is " + GetParam().what +
                                 (GetParam().kind == Kind::TooLarge ? ", too large for a script"
                                                                    : ", not a script file")});
}

INSTANTIATE_TEST_SUITE_P(Nodes, ScriptOnANodeTest,
                         ::testing::Values(SettingsNode{Kind::Fifo, "a FIFO"},
                                           SettingsNode{Kind::EndlessDevice, "a character device"},
                                           SettingsNode{Kind::Socket, "a socket"},
                                           SettingsNode{Kind::TooLarge,
                                                        "larger than 268435456 bytes"}),
                         [](const auto& info) { return std::string(nameOf(info.param.kind)); });

// An editor's byte-order mark is skipped; control bytes and bytes that are not UTF-8 in a word
// the error quotes are shown escaped, so the terminal gets one plain line.
TEST(ScriptText, AByteOrderMarkIsSkippedAndQuotedBytesAreEscaped) {
    const TempDir dir("script-text");
    {
        Program game({"--headless", "--script", scriptFile(dir, "\xEF\xBB\xBFwait 1\ndump\n")});
        EXPECT_EQ(game.finish(), 0);
        EXPECT_TRUE(game.errors().empty()) << game.errors()[0];
        EXPECT_THAT(game.output(), HasSubstr("\"frame\": 60"));
    }
    Program game({"--headless", "--script",
                  scriptFile(dir,
                             "wait 1\ntap a\x1b[2J\rb\xff\xc2\x9b"
                             "1m\n")});
    EXPECT_EQ(game.finish(), 2);
    EXPECT_EQ(game.errors(),
              std::vector<std::string>{"script:2: tap: expected a point X,Y or @NAME, got "
                                       "'a\\x1b[2J\\rb\\xff\\u009b1m'"});
}

// A settings key holding a byte that is not UTF-8 (one flipped bit) still gives valid JSON.
TEST(ScriptText, ADumpOfAKeyThatIsNotUtf8IsValidJson) {
    const TempDir dir("dump-utf8");
    const fs::path file = dir.file("settings.txt");
    writeText(file, "# booboo-clinic settings 1\nLev\xe5l2=true\nLevel3=false\n");
    Program game(
        {"--headless", "--settings", file.string(), "--script", scriptFile(dir, "wait 1\ndump\n")});
    EXPECT_EQ(game.finish(), 0);
    std::string dump;
    std::istringstream lines(game.output());
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('{')) dump = line;
    }
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.find('\xe5'), std::string::npos);
    EXPECT_THAT(dump, HasSubstr("\"Lev\\ufffdl2\": true"));
    const Json parsed = Json::parse(dump);
    EXPECT_EQ(fieldOf(parsed, "settings").size(), 4u);
}

// ------------------------------------------------------------------ writes checked to the end

struct FullWrite {
    const char* name;
    std::string command;  // FILE stands for the file on the full disk
};

class FullDiskWriteTest : public ::testing::TestWithParam<FullWrite> {};

// A screenshot or a dump onto a full tmpfs, or onto a private copy of the full device: the
// documented error, status 2, and no file of 0 bytes left behind.
TEST_P(FullDiskWriteTest, IsTheDocumentedErrorAndStatusTwo) {
    const TempDir dir("full-write");
    FullDisk disk(dir.file("disk"));
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    disk.fill();
    const fs::path device = dir.file("full");
    const bool haveDevice = makeNode(device, Kind::FullDevice).empty();
    for (const fs::path& target : {disk / "out", device}) {
        if (target == device && !haveDevice) continue;
        std::string command = GetParam().command;
        command.replace(command.find("FILE"), 4, target.string());
        Program game({"--headless", "--script", scriptFile(dir, "wait 1\n" + command + "\n")});
        EXPECT_EQ(game.finish(), 2) << target;
        EXPECT_EQ(game.errors(),
                  std::vector<std::string>{"script:2: cannot write '" + target.string() +
                                           "': No space left on device"});
        if (target == device) {
            EXPECT_THAT(identity(device), testing::StartsWith(std::to_string(S_IFCHR)));
        } else {
            EXPECT_FALSE(fs::exists(target)) << "a cut file left behind";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDiskWriteTest,
                         ::testing::Values(FullWrite{"Screenshot", "screenshot FILE"},
                                           FullWrite{"Dump", "dump FILE"}),
                         [](const auto& info) { return std::string(info.param.name); });

bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

// A recording onto a full disk: a warning when the first line fails, and at the end (the window
// closed by SIGTERM, as its close button does) a line that the recording is incomplete, with
// status 2 in place of a silent 0-byte file and status 0.
TEST(Recording, OntoAFullDiskSaysItIsIncomplete) {
    ASSERT_TRUE(installed("xvfb-run")) << "xvfb-run is not installed (tools/setup.sh installs it)";
    const TempDir dir("record-full");
    FullDisk disk(dir.file("disk"));
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    disk.fill();
    const std::string script = (disk / "session.script").string();
    const std::string out = dir.file("window.out"), err = dir.file("window.err");
    // The window gets SIGTERM once it has said the first write failed (two minutes at most).
    const std::string play =
        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; "
        "SDL_AUDIODRIVER=dummy '" +
        std::string(BOOBOO_BINARY) + "' --record '" + script + "' --settings '" +
        dir.file("settings.txt") + "' >'" + out + "' 2>'" + err +
        "' & game=$!; "
        "for i in $(seq 1200); do grep -q 'record: cannot write' '" +
        out +
        "' && break; kill -0 $game 2>/dev/null || break; sleep 0.1; done; "
        "kill -TERM $game; wait $game; echo $? > '" +
        dir.file("status") + "'";
    const std::string command = "xvfb-run -a -s '-screen 0 640x1100x24' sh -c \"" + [&] {
        std::string quoted;
        for (char c : play) {
            if (c == '"' || c == '$' || c == '\\' || c == '`') quoted += '\\';
            quoted += c;
        }
        return quoted;
    }() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(readText(dir.file("status")), "2\n") << readText(err);
    const auto warnings = warningsIn(readText(out));
    ASSERT_EQ(warnings.size(), 1u) << readText(out).substr(0, 2000);
    EXPECT_THAT(warnings[0], HasSubstr("record: cannot write '" + script + "'"));
    EXPECT_THAT(readText(err),
                HasSubstr("booboo: --record: the recording '" + script + "' is incomplete"));
}

// ------------------------------------------------------------------ no window, no play

struct NoWindow {
    const char* name;
    std::vector<std::string> environment;
    bool record;
    const char* error;  // the start of the one line
};

class NoWindowTest : public ::testing::TestWithParam<NoWindow> {};

// Without a display the window does not fall back to a driver that shows nothing: one line and
// status 1, at once; a recording is not even begun. SDL_VIDEODRIVER still picks a driver, here
// one that cannot make a GL window.
TEST_P(NoWindowTest, IsOneLineAndStatusOne) {
    const TempDir dir("no-window");
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + dir.path(),
                                            "SDL_AUDIODRIVER=dummy"};
    environment.insert(environment.begin(), GetParam().environment.begin(),
                       GetParam().environment.end());
    std::vector<std::string> args = {"--settings", dir.file("settings.txt")};
    if (GetParam().record) args.insert(args.end(), {"--record", dir.file("session.script")});
    Program game(args, environment);
    EXPECT_EQ(game.finish(), 1);
    const auto errors = game.errors();
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], testing::StartsWith(GetParam().error));
    EXPECT_FALSE(fs::exists(dir.file("session.script")));
    EXPECT_EQ(game.output().find("scene:"), std::string::npos) << "it played";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoWindowTest,
    ::testing::Values(NoWindow{"NoDisplayAtAll",
                               {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                               false,
                               "booboo: no window can be shown: no x11 or wayland display here"},
                      NoWindow{"ADisplayWithNoServer",
                               {"DISPLAY=:7391", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                               false,
                               "booboo: no window can be shown: no x11 or wayland display here"},
                      NoWindow{"RecordingWithNoDisplay",
                               {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
                               true,
                               "booboo: no window can be shown: no x11 or wayland display here"},
                      NoWindow{"ADriverThatCannotMakeTheWindow",
                               {"SDL_VIDEODRIVER=dummy"},
                               false,
                               "booboo: no window can be shown: no OpenGL ES 2 window"},
                      NoWindow{"RecordingWithAWindowThatCannotBeMade",
                               {"SDL_VIDEODRIVER=dummy"},
                               true,
                               "booboo: no window can be shown: no OpenGL ES 2 window"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ every packaged reader

struct ReaderCase {
    const char* file;  // the packaged file the node stands in for
    Kind kind;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.file << " " << nameOf(c.kind);
}

class PackagedFileOnANodeTest : public ::testing::TestWithParam<ReaderCase> {};

// Each reader of packaged files (the list of them, the page index, a page, a loose picture, a
// particle file, the font, a sound checked by name) meets a folder, a FIFO, a device, a socket
// and a file past its kind's size: the tour plays to its end as a clean run does, with exactly
// one warning naming the file.
TEST_P(PackagedFileOnANodeTest, IsOneWarningNamingItAndTheTourPlaysOn) {
    const ReaderCase& c = GetParam();
    const TempDir dir("reader-node");
    const fs::path folder = dir.file("assets");
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(kAssets)) {
        if (entry.path().filename() != c.file) {
            fs::create_symlink(fs::canonical(entry.path()), folder / entry.path().filename());
        }
    }
    const size_t limits[] = {4u << 20, 16u << 20, 32u << 20, 64u << 20};
    const std::string name = c.file;
    const size_t limit = name.ends_with(".txt")     ? limits[0]
                         : name.ends_with(".plist") ? limits[1]
                         : name.ends_with(".ttf")   ? limits[2]
                                                    : limits[3];
    if (std::string skip = makeNode(folder / c.file, c.kind, limit); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    Program game({"--headless", "--assets", folder.string(), "--script", kTour},
                 {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(game.finish(), 0) << ::testing::PrintToString(game.errors());
    const auto warnings = warningsIn(game.output());
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_THAT(warnings[0], HasSubstr(c.file));
}

std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> cases;
    for (const char* file :
         {"integrity.txt", "pages.txt", "page-splash.png", "particle_drop.png",
          "shower_view1_particle.plist", "Comfortaa-Bold.ttf", "tap button.mp3"}) {
        for (Kind kind :
             {Kind::Folder, Kind::Fifo, Kind::EndlessDevice, Kind::Socket, Kind::TooLarge}) {
            cases.push_back({file, kind});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Readers, PackagedFileOnANodeTest, ::testing::ValuesIn(readerCases()),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name + "_" + nameOf(info.param.kind);
                         });

// A folder given as the assets that holds nothing of the game's: refused, not played as a
// screen of missing pictures.
TEST(AssetFolder, WithoutTheGamesFilesIsRefused) {
    const TempDir dir("assets-empty");
    writeText(dir.file("notes.txt"), "not a game file");
    Program game({"--headless", "--assets", dir.path(), "--script", "-"});
    EXPECT_EQ(game.finish(), 2);
    EXPECT_EQ(game.errors(), std::vector<std::string>{"booboo: --assets: '" + dir.path() +
                                                      "' holds none of the game's files (no "
                                                      "integrity.txt, no picture)"});
    EXPECT_EQ(game.output().find("scene:"), std::string::npos);
}

}  // namespace

namespace {

// A GL driver that fails to start leaves the game headless without pictures, and under the
// sanitizers the driver's own memory is not reported as a leak (tools/lsan.supp names the
// driver's library); the run ends as any other.
TEST(GlDriver, OneThatFailsToStartEndsTheRunAsUsual) {
    const TempDir dir("bogus-driver");
    Program game({"--headless", "--script", scriptFile(dir, "wait 1\ndump\n")},
                 {"GALLIUM_DRIVER=bogus"});
    EXPECT_EQ(game.finish(), 0) << ::testing::PrintToString(game.errors());
    EXPECT_THAT(game.output(), HasSubstr("\"frame\": 60"));
}

}  // namespace
