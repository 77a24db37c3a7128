// Two copies of the game saving one settings file at once, with a reader polling it, and a copy
// killed in the middle of its saves: every save lands without a false warning, the file a
// reader sees is always a whole settings file, never empty or cut, and what a kill leaves
// behind goes at the next save. Bounded in time: the rounds stop after 20 s, at least 100 done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/SafeFile.h"
#include "engine/log/Log.h"
#include "engine/settings/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 200;
constexpr int kLeastRounds = 100;
constexpr auto kMostTime = std::chrono::seconds(20);
constexpr const char* kHeader = "# booboo-clinic settings 1\n";

// A writer: `rounds` saves, alternating one value; exits with the number of warnings it gave
// (0 to 125), or 126 when its time ran out first.
[[noreturn]] void saveInRounds(const fs::path& file, const std::string& key, int rounds) {
    int warnings = 0;
    engine::events().setSink([&](const std::string& line) {
        if (line.find("warning:") != std::string::npos) ++warnings;
    });
    const auto start = std::chrono::steady_clock::now();
    engine::SettingsStore store(file);
    for (int i = 0; i < rounds; ++i) {
        store.setBool(key, i % 2 == 0);
        if (i >= kLeastRounds && std::chrono::steady_clock::now() - start > kMostTime) break;
    }
    std::_Exit(std::min(warnings, 125));
}

pid_t startWriter(const fs::path& file, const std::string& key, int rounds) {
    pid_t pid = ::fork();
    if (pid == 0) saveInRounds(file, key, rounds);
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What is wrong with the file a reader sees, or "" when it is a whole settings file.
std::string checkWhole(const fs::path& file) {
    engine::SafeRead read = engine::readFileSafely(file, 64 * 1024);
    if (read.status == engine::SafeRead::Status::Missing) return "the file is gone";
    if (!read.ok()) return read.why;
    std::string text(read.bytes.begin(), read.bytes.end());
    if (text.empty()) return "the file is empty";
    if (!text.starts_with(kHeader)) return "no header: " + text;
    if (text.back() != '\n') return "cut: " + text;
    for (size_t at = std::string(kHeader).size(); at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (!line.ends_with("=true") && !line.ends_with("=false")) return "a bad line: " + line;
        at = end + 1;
    }
    return "";
}

class SettingsRace : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("booboo-race-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        file_ = folder_ / "settings.txt";
        engine::SettingsStore(file_).setBool("Level2", false);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SettingsRace, TwoCopiesSavingAtOnceNeitherWarnNorLeaveAnEmptyFile) {
    const pid_t a = startWriter(file_, "Level2", kRounds);
    const pid_t b = startWriter(file_, "Level3", kRounds);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    std::vector<std::string> problems;
    // The reader runs until both have ended; their statuses are taken after.
    while (true) {
        std::string problem = checkWhole(file_);
        if (!problem.empty() && problems.size() < 5) problems.push_back(problem);
        int status;
        pid_t doneA = ::waitpid(a, &status, WNOHANG);
        if (doneA == a) {
            const int warningsA = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            EXPECT_EQ(warningsA, 0) << "false warnings from the first copy";
            EXPECT_EQ(exitStatus(b), 0) << "false warnings from the second copy";
            break;
        }
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(checkWhole(file_), "");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"settings.txt"}) << "temporary files left";
}

// Kills at random moments of a copy's saves: the file stays whole every time, and the next save
// removes whatever temporary file the kill left.
TEST_F(SettingsRace, AKillDuringSavesLeavesAWholeFileAndTheNextSaveTidiesUp) {
    std::srand(7);
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t writer = startWriter(file_, "Level2", 1000000);
        ASSERT_GT(writer, 0);
        ::usleep(static_cast<useconds_t>(2000 + std::rand() % 20000));
        ::kill(writer, SIGKILL);
        EXPECT_EQ(exitStatus(writer), -SIGKILL);
        ASSERT_EQ(checkWhole(file_), "") << "after kill " << kill;
        engine::SettingsStore next(file_);
        next.setBool("Level3", kill % 2 == 0);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            left.push_back(entry.path().filename().string());
        }
        ASSERT_EQ(left, std::vector<std::string>{"settings.txt"}) << "after kill " << kill;
    }
}

}  // namespace
