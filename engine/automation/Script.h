// Automation scripts: one command per line, parsed and run line by line as the lines arrive,
// so a program can drive the game through a pipe (send "dump", read the line, decide).
// The runner needs a backend for the clock, screenshots and the application's lifecycle.
//
// Grammar (tokens are separated by spaces or tabs; a line whose first non-blank character is
// '#' and a blank line are skipped; a trailing carriage return is ignored):
//   wait S | frames N | down P [ID] | move P [ID] | up P [ID] | cancel P [ID] | tap P
//   drag P P S [ID] | key back|menu|space|enter | background | foreground
//   dump [FILE] | screenshot FILE | quit
// P is X,Y in window pixels, origin top left, written as one token without spaces ("384,512",
// "10.5,-3"), or @NAME: the centre of the screen box of the node of that name drawn on top.
// S is seconds from 0 to 600 (decimals allowed), N a whole number of frames from 0 to 600000, ID
// a whole number >= 0. FILE is one token; one that cannot be written is a bad line. An error
// quotes at most 60 characters of the word it is about (a file name up to 4096), then "...".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/EventDispatcher.h"
#include "engine/math/Geometry.h"

namespace engine {

enum class ScriptVerb {
    Wait,
    Frames,
    Down,
    Move,
    Up,
    Cancel,
    Tap,
    Drag,
    Key,
    Background,
    Foreground,
    Dump,
    Screenshot,
    Quit,
};

// The most frames one `frames` line may advance.
inline constexpr int64_t kMostFramesPerLine = 600000;

// A point as written: window pixels, or a node name resolved when the command runs.
struct ScriptPoint {
    std::string name;  // set for @NAME
    Vec2 pixels;
};

struct ScriptCommand {
    ScriptVerb verb = ScriptVerb::Quit;
    int line = 0;
    double seconds = 0;  // wait, drag
    int64_t frames = 0;  // frames
    ScriptPoint point;   // touches, tap, drag's start
    ScriptPoint to;      // drag's end
    int touchId = 0;     // touches, drag
    KeyCode key = KeyCode::Unknown;
    std::string file;  // dump (empty: standard output), screenshot
};

// A line is a command, nothing (blank or comment), or an error message.
struct ParsedLine {
    std::optional<ScriptCommand> command;
    std::string error;
};
ParsedLine parseScriptLine(std::string_view text, int lineNumber);
// The word `key` takes for a key ("back"), or empty for a key scripts cannot press.
std::string_view scriptKeyName(KeyCode key);

// What running a script needs from the platform backend.
class ScriptBackend {
  public:
    virtual ~ScriptBackend() = default;
    virtual int fps() const = 0;
    // Runs one frame of 1/fps seconds.
    virtual void stepFrame() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;
    // Renders the current frame into a PNG of the window's size; the runner has checked that the
    // file opens for writing. A screenshot that still cannot be taken (no GL context) is a
    // warning line, not a script error. Empty, or why the file could not be written to its end
    // (a full disk): that is a script error.
    virtual std::string screenshot(const std::string& file) = 0;
};

class ScriptRunner {
  public:
    // Dumps go to `out`, which is flushed after every command; "script:LINE: message" to `err`.
    ScriptRunner(ScriptBackend& backend, std::ostream& out, std::ostream& err);

    // Runs to the end of the stream or to quit (0), or stops at the first bad line (2).
    int run(std::istream& script);
    // Runs one parsed command; an empty string, or what went wrong.
    std::string execute(const ScriptCommand& command);

  private:
    std::string resolve(const ScriptPoint& point, Vec2& pixels) const;
    std::string touch(const ScriptCommand& command, TouchPhase phase);
    std::string tap(const ScriptCommand& command);
    std::string drag(const ScriptCommand& command);
    std::string dump(const ScriptCommand& command);
    void stepFrames(int64_t count);

    ScriptBackend& backend_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace engine
