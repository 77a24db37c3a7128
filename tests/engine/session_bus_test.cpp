// Whether the desktop names its D-Bus session bus as disabled before SDL starts its video: only
// where the D-Bus library's own search could only end in a failed launch.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/sdl/SessionBus.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own holding what the search looks at: a user bus socket, a plain file named
// like one, a launcher and a launcher that cannot be run.
class BusPlaces : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name make the folder unique, so test programs running at
        // once do not meet in one place.
        root_ = fs::temp_directory_path() /
                ("booboo-bus-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* folder : {"run", "plain", "bin", "unrunnable", "empty"}) {
            fs::create_directories(root_ / folder);
        }
        // Binding is what creates the socket file, and nothing ever listens on it: the case that
        // uses it needs a file of the socket kind, not a bus that answers.
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string bus = (root_ / "run" / "bus").string();
        // Strictly less, because the strcpy below also writes the terminating null. A long
        // temporary folder path stops the test here instead of overrunning the array.
        ASSERT_LT(bus.size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, bus.c_str());
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        std::ofstream(root_ / "plain" / "bus") << "not a socket";
        for (const char* folder : {"bin", "unrunnable"}) {
            std::ofstream(root_ / folder / "dbus-launch") << "#!/bin/sh\nexit 1\n";
        }
        // Both launchers hold the same text, so the execute permission alone tells a usable one
        // from an unusable one.
        fs::permissions(root_ / "bin" / "dbus-launch", fs::perms::owner_all);
        fs::permissions(root_ / "unrunnable" / "dbus-launch",
                        fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        if (socket_ >= 0) ::close(socket_);
        // With an error code given, remove_all reports a failure there instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string at(const char* folder) const { return (root_ / folder).string(); }

    fs::path root_;
    int socket_ = -1;
};

TEST_F(BusPlaces, DisabledOnlyWhereTheLibrarysSearchCouldOnlyFail) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* bindir;
        // No value means the search is left to the library; "disabled:" means the bus is named as
        // disabled.
        std::optional<std::string> address;
    };
    // Each case changes one thing against a setting where nothing is found. The two PATH cases put
    // the empty folder first, so the search has to go on to the second entry: with
    // "empty:unrunnable" it finds a launcher it must not count, with "empty:bin" one it must.
    const Case cases[] = {
        {"nothing anywhere",
         {{"PATH", at("empty") + ":" + at("unrunnable")}},
         "empty",
         "disabled:"},
        {"no PATH either", {}, "empty", "disabled:"},
        {"an address named", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}}, "empty", std::nullopt},
        {"the user's bus socket", {{"XDG_RUNTIME_DIR", at("run")}}, "empty", std::nullopt},
        {"a file that is no socket", {{"XDG_RUNTIME_DIR", at("plain")}}, "empty", "disabled:"},
        {"a launcher in its own folder", {}, "bin", std::nullopt},
        {"a launcher on PATH", {{"PATH", at("empty") + ":" + at("bin")}}, "empty", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers as getenv does, with null for a variable that is not set, so the real
        // environment of the machine has no say in the result. The pointers stay valid because the
        // map outlives the call.
        auto lookup = [&c](const char* name) -> const char* {
            auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(engine::sessionBusAddress(lookup, at(c.bindir)), c.address);
    }
}

}  // namespace
