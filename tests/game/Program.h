// The booboo binary run directly, for what GameProcess leaves out: no --headless, an environment
// of its own, a kill at the moment the test chooses. Nothing waits for it longer than a minute.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

extern char** environ;

namespace gamerun {

class Program {
  public:
    explicit Program(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {}) {
        ::signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> all = {BOOBOO_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The first of two entries of one name is the one a program reads.
        std::vector<std::string> env = environment;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string errors = dir_.file("stderr.txt");
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toProgram_ = in[1];
        fromProgram_ = out[0];
    }
    ~Program() {
        if (pid_ > 0) kill();
        finish();
    }

    void send(const std::string& text) {
        if (write(toProgram_, text.data(), text.size()) < 0) return;
    }
    // The next line of standard output; empty at its end.
    std::string readLine() {
        size_t end;
        while ((end = output_.find('\n', read_)) == std::string::npos && readMore()) {
        }
        if (end == std::string::npos) return {};
        std::string line = output_.substr(read_, end - read_);
        read_ = end + 1;
        return line;
    }
    void kill() { ::kill(pid_, SIGKILL); }
    void signal(int number) { ::kill(pid_, number); }
    // Closes its input, reads its output to the end and returns its exit status (-signal).
    int finish() {
        if (toProgram_ >= 0) close(toProgram_);
        toProgram_ = -1;
        while (readMore()) {
        }
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            pid_ = -1;
        }
        return status_;
    }
    const std::string& output() const { return output_; }
    // Standard error without the line the game library writes on loading, each line cut after
    // 300 characters (longer than any a test expects) so that a failure prints no megabytes.
    std::vector<std::string> errors() const {
        std::ifstream in(dir_.file("stderr.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with("D/main: ")) lines.push_back(line.substr(0, 300));
        }
        return lines;
    }

  private:
    bool readMore() {
        if (fromProgram_ < 0) return false;
        pollfd ready{fromProgram_, POLLIN, 0};
        int polled;
        while ((polled = poll(&ready, 1, 60000)) < 0 && errno == EINTR) {
        }
        char chunk[65536];
        const ssize_t n = polled > 0 ? read(fromProgram_, chunk, sizeof chunk) : -1;
        if (n <= 0) {
            if (polled == 0) {
                ADD_FAILURE() << "the program gave no output for a minute and was killed";
                kill();
            }
            close(fromProgram_);
            fromProgram_ = -1;
            return false;
        }
        output_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    TempDir dir_{"program"};
    pid_t pid_ = -1;
    int toProgram_ = -1;
    int fromProgram_ = -1;
    std::string output_;
    size_t read_ = 0;
    int status_ = -1;
};

}  // namespace gamerun
