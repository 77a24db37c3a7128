// Plays the booboo binary headless, the way a tester would, and hands back what came out: the
// exit status, every standard-output line, the standard error, and each dump parsed. A whole
// script at once (runGame), or a closed loop that sends one command at a time and reads the
// dumps back (GameProcess). Shared by the game tests of every scene; the dumps are read with
// the reader and accessors of tests/support, which a missing node or field fails.
//
//     RunResult run = runGame("wait 2.5\ntap @playButton\nwait 2\ndump\n",
//                             {"--window", "1024x768"});
//     EXPECT_EQ(run.exitCode, 0);
//     EXPECT_DOUBLE_EQ(run.timeOf("scene: LevelScreen"), 3.517);
//     const Json& leg = nodeIn(run.lastDump(), "legs[2]");
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/DumpAccess.h"

namespace gamerun {

// The dump reader and accessors live in tests/support; the game tests reach them through here.
using testsupport::fieldOf;
using testsupport::findLayer;
using testsupport::findNode;
using testsupport::Json;
using testsupport::nodeIn;
using testsupport::nodesNamed;
using testsupport::ScreenBox;
using testsupport::screenBoxOf;

struct RunResult {
    int exitCode = -1;
    std::vector<std::string> lines;   // standard output, dumps included
    std::vector<std::string> errors;  // standard error
    std::vector<Json> dumps;          // every dump written to standard output, in order

    // The last dump (a null value when there was none).
    const Json& lastDump() const;
    // Output lines containing `text`, in order.
    std::vector<std::string> linesWith(std::string_view text) const;
    size_t count(std::string_view text) const { return linesWith(text).size(); }
    bool has(std::string_view text) const { return count(text) > 0; }
    // The time of the first event line "[T] ..." containing `text`, or -1.
    double timeOf(std::string_view text) const;
    // The times of every event line containing `text`.
    std::vector<double> timesOf(std::string_view text) const;
};

// A fresh, empty folder under the system's temporary folder, removed with everything in it when
// this goes; each test gets its own, so tests running side by side never share a file.
class TempDir {
  public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// How to launch the game for a GameProcess.
struct Launch {
    std::vector<std::string> args;  // options after --headless
    std::string script = "-";       // a script file, or "-" for the commands sent one by one
    // The longest the game may take to write its next line (or to exit) before it counts as
    // frozen: it is killed and the test fails saying so, instead of hanging the run.
    double answerSeconds = 60;
    bool keepDumpLines = false;  // output() holds the dump lines too (they are large)
};

// One run of `booboo --headless ARGS --script SCRIPT` as a child process, from launch to exit,
// with its standard error captured. Every game test drives the game through this: a script
// file run to its end (runGame), or a closed loop over the pipe (send, dump, finish). A frozen
// game or a sanitizer report fails the running test with the text; nothing waits forever.
class GameProcess {
  public:
    explicit GameProcess(Launch launch);
    explicit GameProcess(const std::vector<std::string>& args) : GameProcess(Launch{args}) {}
    ~GameProcess();  // finish()
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    void send(const std::string& command);
    // Sends "dump" and returns the parsed state (null once the game has gone); the lines read
    // on the way are kept in output().
    Json dump();
    // Sends "quit" (with commands from the pipe), reads the rest of the output, waits for the
    // exit and returns the exit status (-signal when killed). Later calls return it again.
    int finish();

    bool alive() const { return alive_; }
    bool frozen() const { return frozen_; }
    // Standard-output lines read so far, in order: the event lines, and the dumps when kept.
    const std::vector<std::string>& output() const { return output_; }
    // Every command sent, dumps included: replayed as a script, it plays the same game.
    const std::vector<std::string>& sent() const { return sent_; }
    const std::string& errors() const { return errors_; }  // standard error, after finish()

  private:
    bool readLine(std::string& line);
    void killFrozen(const std::string& when);
    bool waitForExit();

    Launch launch_;
    TempDir dir_{"game"};
    int pid_ = -1;
    int toGame_ = -1;
    int fromGame_ = -1;
    std::string buffer_;
    std::vector<std::string> output_;
    std::vector<std::string> sent_;
    std::string errors_;
    int exitCode_ = -1;
    bool alive_ = false;
    bool frozen_ = false;
};

// Runs `booboo --headless ARGS --script FILE` with `script` written to a temporary file.
RunResult runGame(const std::string& script, const std::vector<std::string>& args = {});
// The same with a script file under tests/scripts, e.g. "menus/back_keys.script".
RunResult runScriptFile(const std::string& relativePath, const std::vector<std::string>& args = {});

// A fresh, empty folder that stays after the test (for files a person looks at afterwards).
std::string makeTempDir(const std::string& tag);
// The text of a script file under tests/scripts, e.g. "treatment/to_stage0.script".
std::string scriptText(const std::string& relativePath);
// The members of the treatment scene's layer (PlayArea or Fingure_N); null when it is not on.
const Json* findTreatmentMembers(const Json& dump);
// The same for a test that needs the scene: a failure of the running test when it is not on.
const Json& treatmentMembers(const Json& dump);

}  // namespace gamerun
