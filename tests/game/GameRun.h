// Plays the booboo binary headless with a script, the way a tester would, and hands back what
// came out: the exit status, every standard-output line, the standard-error lines, and each
// dump parsed. Shared by the game tests of every scene.
//
//     RunResult run = runGame("wait 2.5\ntap @playButton\nwait 2\ndump\n", {"--window",
//     "1024x768"}); EXPECT_EQ(run.exitCode, 0); EXPECT_DOUBLE_EQ(run.timeOf("scene:
//     LevelScreen"), 3.517); const Json* leg = findNode(run.lastDump()["root"], "legs[2]");
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gamerun {

// A parsed JSON value; reading a missing key or index gives a null value, never a throw.
class Json {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    static Json parse(std::string_view text);  // a null value when the text is not JSON

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    const std::string& string() const { return string_; }
    size_t size() const;
    const Json& operator[](size_t index) const;
    const Json& operator[](std::string_view key) const;
    bool has(std::string_view key) const;
    const std::vector<Json>& items() const { return items_; }

  private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::map<std::string, Json, std::less<>> members_;
};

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

// Runs `booboo --headless ARGS --script FILE` with `script` written to a temporary file.
RunResult runGame(const std::string& script, const std::vector<std::string>& args = {});
// The same with a script file under tests/scripts, e.g. "menus/back_keys.script".
RunResult runScriptFile(const std::string& relativePath, const std::vector<std::string>& args = {});

// The first node named `name` in a dump's node tree, depth first in draw order; null if none.
const Json* findNode(const Json& node, std::string_view name);
// The dump's entry of the game layer of class `cls` in "layers"; null if none.
const Json* findLayer(const Json& dump, std::string_view cls);
// A fresh, empty folder for files a test keeps across runs (settings, screenshots).
std::string makeTempDir(const std::string& tag);

}  // namespace gamerun
