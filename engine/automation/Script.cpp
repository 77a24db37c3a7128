/*
 * Turns lines of text into commands and carries them out one at a time against the running engine.
 * parseScriptLine splits a line into words, finds the verb in kVerbs, checks the argument count
 * and lets parseArguments fill a ScriptCommand; ScriptRunner::run passes it to execute before
 * reading the next line. Touches and keys go to the engine's dispatcher, while frames, screenshots
 * and lifecycle changes go to the backend. Errors travel as strings, empty meaning success, up to
 * run, which prints the first one and stops.
 */
#include "engine/automation/Script.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "engine/automation/Dump.h"
#include "engine/base/SafeFile.h"
#include "engine/base/Utf8.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// The argument counts leave out the verb itself. parseArguments indexes its arguments without
// checking, so minArgs must cover each one it reads unconditionally.
struct VerbInfo {
    std::string_view word;
    ScriptVerb verb;
    size_t minArgs, maxArgs;
    std::string_view usage;
};

// A new verb needs a row here, a case in parseArguments and a case in execute.
constexpr VerbInfo kVerbs[] = {
    {"wait", ScriptVerb::Wait, 1, 1, "wait S"},
    {"frames", ScriptVerb::Frames, 1, 1, "frames N"},
    {"down", ScriptVerb::Down, 1, 2, "down P [ID]"},
    {"move", ScriptVerb::Move, 1, 2, "move P [ID]"},
    {"up", ScriptVerb::Up, 1, 2, "up P [ID]"},
    {"cancel", ScriptVerb::Cancel, 1, 2, "cancel P [ID]"},
    {"tap", ScriptVerb::Tap, 1, 1, "tap P"},
    {"drag", ScriptVerb::Drag, 3, 4, "drag P1 P2 S [ID]"},
    {"key", ScriptVerb::Key, 1, 1, "key back|menu|space|enter"},
    {"background", ScriptVerb::Background, 0, 0, "background"},
    {"foreground", ScriptVerb::Foreground, 0, 0, "foreground"},
    {"dump", ScriptVerb::Dump, 0, 1, "dump [FILE]"},
    {"screenshot", ScriptVerb::Screenshot, 1, 1, "screenshot FILE"},
    {"quit", ScriptVerb::Quit, 0, 0, "quit"},
};

struct KeyName {
    std::string_view word;
    KeyCode key;
};

// Read in both directions: parseKey goes from word to code, scriptKeyName from code to word. The
// usage text of key and the message in parseKey list the words by hand and must be kept in step.
constexpr KeyName kKeys[] = {
    {"back", KeyCode::Back},
    {"menu", KeyCode::Menu},
    {"space", KeyCode::Space},
    {"enter", KeyCode::Enter},
};

// The tokens are views into text, so they are valid only while the caller's line lives. Anything a
// command keeps is copied out of them.
std::vector<std::string_view> tokenize(std::string_view text) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Trailing blanks leave start at the end of the text; skipping that case means no token is
        // ever empty.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Plain decimals only ("12", "-0.5", "1e3"): no sign '+', spaces, hex, "inf" or "nan". Read with
// strtod because not every standard library has a floating-point from_chars.
std::optional<double> parseNumber(std::string_view token) {
    // The empty check matters: strtod would consume nothing and the end test below would still
    // pass, so "5," would read as the point 5,0.
    if (token.empty() || token[0] == '+') return std::nullopt;
    for (char c : token) {
        bool allowed =
            (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    // strtod needs a terminated string, which a view into the line is not.
    std::string text(token);
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // "1-2" passes the character filter, but strtod stops after the 1 and the end test rejects it.
    // "1e400" becomes infinity and is rejected too.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The whole token must be digits: "12x" stops early, "-3" is negative, and a number too large for
// 64 bits sets ec. All three give nullopt.
std::optional<int64_t> parseWhole(std::string_view token) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end != token.data() + token.size() || value < 0) return std::nullopt;
    return value;
}

// An error names what it is about, but one line of megabytes must not give one of megabytes too.
constexpr size_t kQuotedChars = 60;
// A file name is quoted whole up to the longest path a system opens (PATH_MAX): its end is
// often the part that matters.
constexpr size_t kQuotedFileChars = 4096;

std::string inQuotes(std::string_view token, size_t most = kQuotedChars) {
    if (token.size() <= most) return "'" + std::string(token) + "'";
    // Not inside a UTF-8 character.
    while (most > 0 && (static_cast<unsigned char>(token[most]) & 0xC0) == 0x80) --most;
    return "'" + std::string(token.substr(0, most)) + "...'";
}

std::string cannotWrite(const std::string& file) {
    return "cannot write " + inQuotes(file, kQuotedFileChars);
}

// Whether the file opens for writing; it is left as it was (a new one is removed again).
bool canWrite(const std::string& file) {
    // Existence is asked before the probe, because opening creates the file. symlink_status looks
    // at the link itself, so a link with no target counts as existing and is not removed.
    std::error_code ec;
    bool existed =
        std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
    // Append mode keeps the contents of an existing file, where plain output mode would truncate
    // it.
    std::ofstream probe(file, std::ios::binary | std::ios::app);
    if (!probe) return false;
    probe.close();
    if (!existed) std::remove(file.c_str());
    return true;
}

// A name is only stored here and looked up when the command runs. A lone "@" is not a name, so it
// falls through to the error.
std::string parsePoint(std::string_view token, ScriptPoint& point) {
    if (token.size() > 1 && token[0] == '@') {
        point.name = std::string(token.substr(1));
        return {};
    }
    size_t comma = token.find(',');
    // Splits at the first comma; "1,2,3" leaves "2,3" for y, which parseNumber refuses.
    if (comma != std::string_view::npos) {
        auto x = parseNumber(token.substr(0, comma));
        auto y = parseNumber(token.substr(comma + 1));
        if (x && y) {
            point.pixels = {static_cast<float>(*x), static_cast<float>(*y)};
            return {};
        }
    }
    return "expected a point X,Y or @NAME, got " + inQuotes(token);
}

// Every frame is simulated (timers, actions and particles may act in any of them), so these
// bound the real time one command takes: ten minutes of the clock at the highest frame rate
// takes about a second at most.
constexpr double kLongestWait = 600;
// Equals 600 seconds at 1000 frames per second.
constexpr int64_t kMostFrames = kMostFramesPerLine;

std::string parseSeconds(std::string_view token, double& seconds) {
    auto value = parseNumber(token);
    // A decimal too large for a double ("1e400") is still a number: it is over the limit.
    if (!value && token.find_first_not_of("0123456789.eE") == std::string_view::npos &&
        std::isinf(std::strtod(std::string(token).c_str(), nullptr))) {
        value = kLongestWait + 1;
    }
    if (!value || *value < 0) return "expected seconds >= 0, got " + inQuotes(token);
    if (*value > kLongestWait) return "expected at most 600 seconds, got " + inQuotes(token);
    seconds = *value;
    return {};
}

std::string parseTouchId(std::string_view token, int& id) {
    auto value = parseWhole(token);
    // The upper bound also keeps the cast to int within range.
    if (!value || *value > 1000000) return "expected a touch id >= 0, got " + inQuotes(token);
    id = static_cast<int>(*value);
    return {};
}

std::string parseKey(std::string_view token, KeyCode& key) {
    for (const KeyName& k : kKeys) {
        if (k.word == token) {
            key = k.key;
            return {};
        }
    }
    return "unknown key " + inQuotes(token) + " (back, menu, space or enter)";
}

std::string parseArguments(const std::vector<std::string_view>& args, ScriptCommand& c) {
    std::string error;
    // A missing ID is no error and leaves touchId at its default of 0.
    auto optionalId = [&](size_t index) {
        return args.size() > index ? parseTouchId(args[index], c.touchId) : std::string();
    };
    switch (c.verb) {
        case ScriptVerb::Wait:
            return parseSeconds(args[0], c.seconds);
        case ScriptVerb::Frames: {
            auto n = parseWhole(args[0]);
            if (!n) return "expected a number of frames >= 0, got " + inQuotes(args[0]);
            if (*n > kMostFrames) return "expected at most 600000 frames, got " + inQuotes(args[0]);
            c.frames = *n;
            return {};
        }
        case ScriptVerb::Down:
        case ScriptVerb::Move:
        case ScriptVerb::Up:
        case ScriptVerb::Cancel:
            error = parsePoint(args[0], c.point);
            return error.empty() ? optionalId(1) : error;
        case ScriptVerb::Tap:
            return parsePoint(args[0], c.point);
        case ScriptVerb::Drag:
            // Arguments are read left to right, so the message is about the first bad one.
            if (error = parsePoint(args[0], c.point); !error.empty()) return error;
            if (error = parsePoint(args[1], c.to); !error.empty()) return error;
            if (error = parseSeconds(args[2], c.seconds); !error.empty()) return error;
            return optionalId(3);
        case ScriptVerb::Key:
            return parseKey(args[0], c.key);
        case ScriptVerb::Dump:
        case ScriptVerb::Screenshot:
            if (!args.empty()) c.file = std::string(args[0]);
            return {};
        case ScriptVerb::Background:
        case ScriptVerb::Foreground:
        case ScriptVerb::Quit:
            return {};
    }
    return {};
}

}  // namespace

ParsedLine parseScriptLine(std::string_view text, int lineNumber) {
    // std::getline strips only the line feed, and tokenize does not count a carriage return as a
    // blank, so it would stick to the last word.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::vector<std::string_view> tokens = tokenize(text);
    // Only a '#' opening the first word makes a comment: "wait 1 # x" has three arguments and is
    // an error.
    if (tokens.empty() || tokens[0][0] == '#') return {};

    const VerbInfo* info = nullptr;
    for (const VerbInfo& v : kVerbs) {
        if (v.word == tokens[0]) info = &v;
    }
    if (!info) return {std::nullopt, "unknown command " + inQuotes(tokens[0])};

    std::vector<std::string_view> args(tokens.begin() + 1, tokens.end());
    // "drag 1,2 3,4" has two arguments where three are needed, giving "missing argument, usage:
    // drag P1 P2 S [ID]".
    if (args.size() < info->minArgs || args.size() > info->maxArgs) {
        std::string problem =
            args.size() < info->minArgs ? "missing argument" : "too many arguments";
        return {std::nullopt, problem + ", usage: " + std::string(info->usage)};
    }
    ScriptCommand command;
    command.verb = info->verb;
    command.line = lineNumber;
    std::string error = parseArguments(args, command);
    if (!error.empty()) return {std::nullopt, std::string(info->word) + ": " + error};
    return {command, {}};
}

std::string_view scriptKeyName(KeyCode key) {
    for (const KeyName& k : kKeys) {
        if (k.key == key) return k.word;
    }
    return {};
}

// Keeps references only, so the backend and both streams must outlive the runner.
ScriptRunner::ScriptRunner(ScriptBackend& backend, std::ostream& out, std::ostream& err)
    : backend_(backend), out_(out), err_(err) {}

int ScriptRunner::run(std::istream& script) {
    std::string text;
    int lineNumber = 0;
    while (std::getline(script, text)) {
        // Blank and comment lines count too, so the number in an error matches the script as
        // written.
        ++lineNumber;
        // An editor's byte-order mark is not part of the first command.
        if (lineNumber == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        ParsedLine parsed = parseScriptLine(text, lineNumber);
        std::string error = parsed.error;
        if (error.empty() && parsed.command) {
            // Lines after quit are never read, and the result is 0.
            if (parsed.command->verb == ScriptVerb::Quit) break;
            error = execute(*parsed.command);
        }
        // Flushed before the next read, so a program at the other end of the pipe gets its dump
        // before it has to send another line.
        out_.flush();
        if (!error.empty()) {
            // The words quoted come from the script: no byte of theirs reaches the terminal raw.
            err_ << "script:" << lineNumber << ": " << printable(error) << std::endl;
            return 2;
        }
    }
    out_.flush();
    return 0;
}

std::string ScriptRunner::execute(const ScriptCommand& c) {
    switch (c.verb) {
        case ScriptVerb::Wait:
            // Rounds to whole frames: at 60 fps, 0.5 seconds is 30 frames and 0.001 seconds is
            // none.
            stepFrames(std::llround(c.seconds * backend_.fps()));
            return {};
        case ScriptVerb::Frames:
            stepFrames(c.frames);
            return {};
        case ScriptVerb::Down:
            return touch(c, TouchPhase::Began);
        case ScriptVerb::Move:
            return touch(c, TouchPhase::Moved);
        case ScriptVerb::Up:
            return touch(c, TouchPhase::Ended);
        case ScriptVerb::Cancel:
            return touch(c, TouchPhase::Cancelled);
        case ScriptVerb::Tap:
            return tap(c);
        case ScriptVerb::Drag:
            return drag(c);
        case ScriptVerb::Key:
            // No frame is stepped here; the script advances the clock itself with wait or frames.
            engine().dispatcher().queueKey(c.key);
            return {};
        case ScriptVerb::Background:
            backend_.enterBackground();
            return {};
        case ScriptVerb::Foreground:
            backend_.enterForeground();
            return {};
        case ScriptVerb::Dump:
            return dump(c);
        case ScriptVerb::Screenshot: {
            // The backend only warns about a picture it cannot take; the script asked for it.
            if (!canWrite(c.file)) return cannotWrite(c.file);
            std::string problem = backend_.screenshot(c.file);
            return problem.empty() ? problem : cannotWrite(c.file) + ": " + problem;
        }
        // run stops at quit before calling execute, so this matters only to direct callers.
        case ScriptVerb::Quit:
            return {};
    }
    return {};
}

std::string ScriptRunner::resolve(const ScriptPoint& point, Vec2& pixels) const {
    if (point.name.empty()) {
        pixels = point.pixels;
        return {};
    }
    Node* node = findByName(point.name);
    if (!node) return "no node named " + inQuotes(point.name);
    Rect box = screenBox(*node);
    // A box at 100,200 sized 40 by 20 gives 120,210. The position is the node's at this moment and
    // does not follow later movement.
    pixels = {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
    return {};
}

std::string ScriptRunner::touch(const ScriptCommand& c, TouchPhase phase) {
    Vec2 at;
    if (std::string error = resolve(c.point, at); !error.empty()) return error;
    engine().dispatcher().queueTouch(phase, c.touchId, at);
    return {};
}

// The press gets a frame of its own before the release is queued, and the release waits for
// whatever steps the next frame. The point is resolved once, so both land on the same spot even if
// the node moves in between.
std::string ScriptRunner::tap(const ScriptCommand& c) {
    Vec2 at;
    if (std::string error = resolve(c.point, at); !error.empty()) return error;
    engine().dispatcher().queueTouch(TouchPhase::Began, c.touchId, at);
    backend_.stepFrame();
    engine().dispatcher().queueTouch(TouchPhase::Ended, c.touchId, at);
    return {};
}

std::string ScriptRunner::drag(const ScriptCommand& c) {
    Vec2 from, to;
    if (std::string error = resolve(c.point, from); !error.empty()) return error;
    // Both ends are resolved before the touch begins, so an unknown name cannot leave a touch held
    // down.
    if (std::string error = resolve(c.to, to); !error.empty()) return error;
    EventDispatcher& input = engine().dispatcher();
    input.queueTouch(TouchPhase::Began, c.touchId, from);
    backend_.stepFrame();
    // Half a second at 60 fps gives 30 moves, after the one frame for the press. Zero steps skip
    // the loop, and with it the division by steps, so the touch ends directly at the target.
    int64_t steps = std::llround(c.seconds * backend_.fps());
    for (int64_t i = 1; i <= steps; ++i) {
        // Starts at 1/steps, since the press already covered the start, and reaches exactly 1 on
        // the last move.
        float along = static_cast<float>(i) / static_cast<float>(steps);
        input.queueTouch(TouchPhase::Moved, c.touchId, from + (to - from) * along);
        backend_.stepFrame();
    }
    input.queueTouch(TouchPhase::Ended, c.touchId, to);
    return {};
}

std::string ScriptRunner::dump(const ScriptCommand& c) {
    std::string state = dumpState();
    if (c.file.empty()) {
        // dumpState ends without a line break; adding one lets a reader take each dump as one
        // line.
        out_ << state << '\n';
        return {};
    }
    state += '\n';
    // Tested before writing, so a path that cannot be opened gives the same message as for a
    // screenshot; a failure during the write adds its reason.
    if (!canWrite(c.file)) return cannotWrite(c.file);
    std::string problem = writeFileFully(c.file, state.data(), state.size());
    return problem.empty() ? problem : cannotWrite(c.file) + ": " + problem;
}

void ScriptRunner::stepFrames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) backend_.stepFrame();
}

}  // namespace engine
