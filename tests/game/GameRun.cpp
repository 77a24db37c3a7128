/*
 * Runs the game binary as a child process, with one pipe for commands and one for its output, and
 * turns what comes back into lines, parsed dumps and an exit status. The constructor forks, send
 * writes commands, and readLine alone takes output from the pipe, for dump and finish alike.
 * finish ends the input, drains the output, reaps the child and only then reads the standard
 * error, which goes to a file. A silence beyond the limit passes through killFrozen, whose flag
 * makes finish skip the quit command and the draining. runGame puts a whole script through the
 * same class.
 */
#include "tests/game/GameRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace gamerun {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A dump line the game wrote; one that is not JSON fails the running test saying where.
Json dumpOf(const std::string& line) {
    // ADD_FAILURE does not stop the test, so the caller carries on with a default Json. The quoted
    // line is cut to 200 characters because dumps are large.
    std::string why;
    std::optional<Json> dump = Json::read(line, &why);
    if (dump) return std::move(*dump);
    ADD_FAILURE() << "the game wrote a dump that is " << why << ": " << line.substr(0, 200);
    return {};
}

// A file that cannot be opened reads as empty text, with no failure raised here.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

const Json& RunResult::lastDump() const {
    return dumps.empty() ? testsupport::nullJson() : dumps.back();
}

std::vector<std::string> RunResult::linesWith(std::string_view text) const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
        // Dump lines are left out, so a word that also occurs inside a dump does not count as an
        // event.
        if (!line.starts_with('{') && line.find(text) != std::string::npos) out.push_back(line);
    }
    return out;
}

std::vector<double> RunResult::timesOf(std::string_view text) const {
    std::vector<double> times;
    for (const auto& line : linesWith(text)) {
        // strtod starts after the bracket and stops at the closing one: "[3.517] scene:
        // LevelScreen" gives 3.517.
        if (line.starts_with('[')) times.push_back(std::strtod(line.c_str() + 1, nullptr));
    }
    return times;
}

double RunResult::timeOf(std::string_view text) const {
    auto times = timesOf(text);
    return times.empty() ? -1 : times.front();
}

std::string makeTempDir(const std::string& tag) {
    // mkdtemp replaces the six X characters in place, so the same string then holds the real path.
    std::string pattern = (fs::temp_directory_path() / ("booboo-" + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    return pattern;
}

TempDir::TempDir(const std::string& tag) : path_(makeTempDir(tag)) {}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove_all(path_, ignored);
}

// --- the game process

namespace {

bool sanitizerReported(const std::string& errors) {
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"}) {
        if (errors.find(report) != std::string::npos) return true;
    }
    return false;
}

// Writes to a game that has gone come back as an error, not as a signal that ends the test.
void ignoreBrokenPipes() {
    static const bool once = (signal(SIGPIPE, SIG_IGN), true);
    (void)once;
}

}  // namespace

GameProcess::GameProcess(Launch launch) : launch_(std::move(launch)) {
    ignoreBrokenPipes();
    const std::string errorFile = dir_.file("stderr.txt");
    std::vector<std::string> all = {BOOBOO_BINARY, "--headless"};
    all.insert(all.end(), launch_.args.begin(), launch_.args.end());
    all.insert(all.end(), {"--script", launch_.script});
    std::vector<char*> argv;
    // These pointers lead into the strings of `all`, which must not change or go away before
    // execv.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec, so that a game launched later does not hold this one's pipes open.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // A failed pipe2 or fork leaves pid_ at -1, and the branch below closes whichever ends were
    // opened.
    if (pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0) pid_ = fork();
    if (pid_ < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            if (fd >= 0) close(fd);
        }
        ADD_FAILURE() << "could not launch " << BOOBOO_BINARY;
        return;
    }
    if (pid_ == 0) {
        // Copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 survive execv
        // while the original pipe ends close.
        dup2(in[0], 0);
        dup2(out[1], 1);
        const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test program, and 127 comes out as the exit status.
        _exit(127);
    }
    // The child's ends are closed here; while this process held out[1], reading would never meet
    // the end of the output.
    close(in[0]);
    close(out[1]);
    toGame_ = in[1];
    fromGame_ = out[0];
    alive_ = true;
}

GameProcess::~GameProcess() {
    finish();
}

void GameProcess::send(const std::string& command) {
    if (!alive_) return;
    // Recorded before the write, so a command that could not be delivered is listed too.
    sent_.push_back(command);
    const std::string line = command + "\n";
    if (write(toGame_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        alive_ = false;
    }
}

bool GameProcess::readLine(std::string& line) {
    for (;;) {
        const size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            // The line goes back to the caller even when it is not kept, which is how dump gets
            // its text.
            if (launch_.keepDumpLines || !line.starts_with('{')) output_.push_back(line);
            return true;
        }
        if (fromGame_ < 0) return false;
        pollfd ready{fromGame_, POLLIN, 0};
        // The limit starts anew with each wait, so it bounds one silence and not the whole run: 60
        // s becomes 60000 ms.
        const int polled = poll(&ready, 1, static_cast<int>(launch_.answerSeconds * 1000));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            killFrozen("");
            return false;
        }
        char chunk[65536];
        const ssize_t n = read(fromGame_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

// Kills without reaping; finish still has to collect the child.
void GameProcess::killFrozen(const std::string& when) {
    frozen_ = true;
    alive_ = false;
    kill(pid_, SIGKILL);
    std::string last;
    // Starts at the last three commands: with five sent, i begins at 2.
    for (size_t i = sent_.size() > 3 ? sent_.size() - 3 : 0; i < sent_.size(); ++i) {
        last += (last.empty() ? "\"" : ", \"") + sent_[i] + "\"";
    }
    ADD_FAILURE() << "the game gave no answer for " << launch_.answerSeconds << " s" << when
                  << " and was killed; the last commands sent: " << (last.empty() ? "none" : last);
}

Json GameProcess::dump() {
    send("dump");
    std::string line;
    // Event lines written ahead of the dump are stored in output_ by readLine as they pass.
    while (alive_ && readLine(line)) {
        if (line.starts_with('{')) return dumpOf(line);
    }
    alive_ = false;
    return {};
}

// The exit, waited for as long as a line may take; a game that closed its output but does not
// end counts as frozen.
bool GameProcess::waitForExit() {
    int status = 0;
    // Each round sleeps 10 ms, so 60 s allows about 6000 rounds.
    for (int waited = 0; waited <= static_cast<int>(launch_.answerSeconds * 100); ++waited) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // A death by signal is stored as its negative number, so SIGKILL gives -9.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return true;
        }
        if (done < 0 && errno != EINTR) return false;
        usleep(10000);
    }
    return false;
}

int GameProcess::finish() {
    // pid_ is -1 after a failed launch or an earlier finish, so the destructor can call this again
    // without harm.
    if (pid_ <= 0) return exitCode_;
    if (!frozen_ && launch_.script == "-") send("quit");
    close(toGame_);
    std::string line;
    // Draining comes before the wait, since a game blocked on a full pipe could not exit.
    while (!frozen_ && readLine(line)) {
    }
    close(fromGame_);
    fromGame_ = -1;
    if (!waitForExit()) {
        if (!frozen_) killFrozen(" to end after its output did");
        int status = 0;
        // This wait may block, because SIGKILL cannot be caught or ignored.
        waitpid(pid_, &status, 0);
        exitCode_ = -SIGKILL;
    }
    pid_ = -1;
    alive_ = false;
    errors_ = readFile(dir_.file("stderr.txt"));
    if (sanitizerReported(errors_)) ADD_FAILURE() << "the game's standard error:\n" << errors_;
    return exitCode_;
}

RunResult runGame(const std::string& script, const std::vector<std::string>& args) {
    const TempDir dir("run");
    const std::string scriptFile = dir.file("run.script");
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game starts.
    std::ofstream(scriptFile) << script;

    // The dump lines must be kept, as result.dumps is parsed from them below.
    GameProcess game(Launch{.args = args, .script = scriptFile, .keepDumpLines = true});
    RunResult result;
    result.exitCode = game.finish();
    result.lines = game.output();
    result.errors = splitLines(game.errors());
    for (const auto& line : result.lines) {
        if (line.starts_with('{')) result.dumps.push_back(dumpOf(line));
    }
    return result;
}

std::string scriptText(const std::string& relativePath) {
    return readFile(fs::path(BOOBOO_SCRIPTS) / relativePath);
}

RunResult runScriptFile(const std::string& relativePath, const std::vector<std::string>& args) {
    return runGame(scriptText(relativePath), args);
}

// The result points into `dump`, which must outlive it; the first matching layer wins.
const Json* findTreatmentMembers(const Json& dump) {
    for (const Json& layer : fieldOf(dump, "layers").items()) {
        const std::string& cls = fieldOf(layer, "class").string();
        if (cls == "PlayArea" || cls.starts_with("Fingure_")) return &fieldOf(layer, "members");
    }
    return nullptr;
}

const Json& treatmentMembers(const Json& dump) {
    const Json* members = findTreatmentMembers(dump);
    // EXPECT lets the test go on, so a shared null value stands in for the missing members.
    EXPECT_NE(members, nullptr) << "no treatment scene in the dump";
    return members ? *members : testsupport::nullJson();
}

}  // namespace gamerun
