/*
 * Reads the command line into RunOptions and writes the usage text. parseRunOptions walks the
 * arguments once: it deals with the options that stand alone, asks takesValue about the rest, and
 * passes those with their value to applyOption, whose empty result means success. The table of
 * host methods in options.host.methods decides which yes-options exist and which names
 * --host-missing accepts, so the caller must fill it in before parsing. The usage functions take
 * the same kind of table and list its options among the fixed ones.
 */
#include "engine/automation/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

#include "engine/assets/AssetLocator.h"

namespace engine {
namespace {

// The host methods' names, as --host-missing's error and the usage list them.
std::string hostMethodNames(HostMethods methods) {
    std::string names;
    for (const HostMethod& method : methods) {
        names += (names.empty() ? "" : ", ") + std::string(method.name);
    }
    return names;
}

bool isHostMethod(HostMethods methods, std::string_view name) {
    return std::any_of(methods.begin(), methods.end(),
                       [&](const HostMethod& method) { return method.name == name; });
}

// The question whose yes-option this is, or null.
const HostMethod* yesOptionOf(HostMethods methods, std::string_view option) {
    auto found = std::find_if(methods.begin(), methods.end(), [&](const HostMethod& method) {
        // Methods without a yes-option are passed over; otherwise an empty argument would match
        // their empty text.
        return !method.yesOption.empty() && method.yesOption == option;
    });
    return found == methods.end() ? nullptr : &*found;
}

template <class Int>
bool parseInt(std::string_view text, Int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number is an error, so "12x" is refused, as is an empty text. The
    // value may already be changed then.
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseWindow(std::string_view text, RunOptions& options) {
    size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    // The split is at the first x: "768x1024" gives 768 and 1024, while "1x2x3" fails because
    // "2x3" is not a number. Both sides go into locals, so a refused size leaves the options as
    // they were.
    if (!parseInt(text.substr(0, x), w) || !parseInt(text.substr(x + 1), h)) return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    options.windowWidth = w;
    options.windowHeight = h;
    return true;
}

std::string parseHostMissing(std::string_view list, SimulatedHostOptions& host) {
    // An empty list names nothing and is accepted, and so is a comma at the end, since nothing
    // remains after it. Names before an unknown one are already in host.missing when the error is
    // returned.
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        if (!isHostMethod(host.methods, name)) {
            return "--host-missing: unknown host method '" + std::string(name) + "' (" +
                   hostMethodNames(host.methods) + ")";
        }
        host.missing.insert(std::string(name));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return {};
}

// One option with its value; an empty string, or what is wrong.
std::string applyOption(std::string_view name, std::string_view value, RunMode mode,
                        RunOptions& options) {
    // Builds messages such as "--seed: expected a whole number, got '1x'".
    auto bad = [&](const char* expected) {
        return std::string(name) + ": expected " + expected + ", got '" + std::string(value) + "'";
    };
    if (name == "--window") return parseWindow(value, options) ? "" : bad("WIDTHxHEIGHT");
    if (name == "--seed") return parseInt(value, options.seed) ? "" : bad("a whole number");
    if (name == "--settings") {
        if (value.empty()) return bad("a file");
        options.settingsFile = std::filesystem::path(value);
        return {};
    }
    if (name == "--assets") {
        std::error_code ec;
        // With the error code passed in, a path that cannot be examined counts as no folder
        // instead of throwing.
        if (!std::filesystem::is_directory(std::filesystem::path(value), ec)) {
            return bad("an asset folder");
        }
        // An empty or wrong folder would play as a screen of missing pictures.
        if (!AssetLocator::holdsGameFiles(value)) {
            return std::string(name) + ": '" + std::string(value) +
                   "' holds none of the game's files (no integrity.txt, no picture)";
        }
        options.assets = std::filesystem::path(value);
        return {};
    }
    if (name == "--host-missing") return parseHostMissing(value, options.host);
    if (name == "--fps") {
        // The number is stored before its range is tested, so options.fps can hold a refused value
        // once parsing has failed.
        return parseInt(value, options.fps) && options.fps > 0 && options.fps <= 1000
                   ? ""
                   : bad("frames per second from 1 to 1000");
    }
    if (name == "--record") {
        if (mode == RunMode::Headless)
            return "--record works only in a window, not with --headless";
        if (value.empty()) return bad("a file");
        options.record = std::filesystem::path(value);
        return {};
    }
    // What gets this far is --script, because takesValue admits only the names tested above and
    // this one. An option added there without a branch above would have its value stored as the
    // script.
    if (mode == RunMode::Desktop) return std::string(name) + " works only with --headless";
    options.script = std::string(value);  // --script
    return {};
}

bool takesValue(std::string_view name) {
    // This list and the branches of applyOption must agree: a name left out here is reported as an
    // unknown option before applyOption sees it.
    return name == "--window" || name == "--seed" || name == "--settings" || name == "--assets" ||
           name == "--host-missing" || name == "--fps" || name == "--script" || name == "--record";
}

}  // namespace

bool parseRunOptions(int argc, char** argv, RunMode mode, RunOptions& options, std::string& error) {
    // Remembered until the loop ends, because --record may come after --fps and makes it valid in
    // a window.
    bool fpsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        // The caller has already chosen the mode and passes it in, so the word itself changes
        // nothing here.
        if (name == "--headless") continue;
        // Help ends the parsing with success: later arguments are not looked at, but a mistake
        // before it has already been returned as an error.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return true;
        }
        // Looked up before the options with values, so a yes-option stands alone and the next
        // argument is read as an option of its own.
        if (const HostMethod* question = yesOptionOf(options.host.methods, name)) {
            options.host.yes.insert(std::string(question->name));
            continue;
        }
        if (name == "--draw-frames") {
            if (mode == RunMode::Desktop) {
                error = "--draw-frames works only with --headless";
                return false;
            }
            options.drawEveryFrame = true;
            continue;
        }
        if (!takesValue(name)) {
            error = "unknown option '" + std::string(name) + "'";
            return false;
        }
        // The next argument is the value whatever it looks like: "--seed --fps" fails with --fps
        // as a bad seed, not as a missing value.
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return false;
        }
        fpsGiven = fpsGiven || name == "--fps";
        // The increment steps over the value so that the loop does not read it as an option. A
        // repeated option overwrites its earlier value, except --host-missing, whose names add up.
        error = applyOption(name, argv[++i], mode, options);
        if (!error.empty()) return false;
    }
    // A window runs on measured frame times, except when it records: then every frame is 1/fps.
    if (mode == RunMode::Desktop && fpsGiven && !options.record) {
        error = "--fps works only with --headless or --record";
        return false;
    }
    return true;
}

namespace {

// "  OPTION" and its description from column 23, the description wrapped at word breaks to
// lines of at most 93 characters.
std::string optionLines(const std::string& option, std::string_view what) {
    constexpr size_t kColumn = 23, kWidth = 93;
    std::string text = "  " + option;
    // At least two spaces follow the option, even one too long for the column. "--host-missing
    // LIST" takes 21 characters with its indent and so just reaches column 23.
    text.resize(std::max(text.size() + 2, kColumn), ' ');
    // While the text still has this length no word has been added, so the first one goes in
    // without a space and is not wrapped.
    const size_t firstWord = text.size();
    size_t lineStart = 0;
    while (!what.empty()) {
        const size_t space = what.find(' ');
        const std::string_view word = what.substr(0, space);
        what = space == std::string_view::npos ? std::string_view() : what.substr(space + 1);
        if (text.size() == firstWord) {
            text += word;
        } else if (text.size() - lineStart + 1 + word.size() > kWidth) {
            // Taken before the text grows; the 1 skips the line break about to be added, so the
            // indent counts towards the new line's width.
            lineStart = text.size() + 1;
            text += "\n" + std::string(kColumn, ' ') + std::string(word);
        } else {
            text += " " + std::string(word);
        }
    }
    return text + "\n";
}

std::string hostOptions(HostMethods methods) {
    std::string lines;
    for (const HostMethod& method : methods) {
        // A method without a yes-option gets no line of its own but is still named under
        // --host-missing below.
        if (method.yesOption.empty()) continue;
        lines +=
            optionLines(std::string(method.yesOption), "the host's " + std::string(method.name) +
                                                           " answers true (default "
                                                           "false)");
    }
    // With no host methods there is no name --host-missing could accept, so the usage leaves it
    // out.
    if (methods.empty()) return lines;
    return lines +
           optionLines("--host-missing LIST", "comma-separated host methods the host lacks: " +
                                                  hostMethodNames(methods) + " (default none)");
}

}  // namespace

std::string usageLine(std::string start, const std::string& what) {
    // Descriptions start at column 40, or two spaces after a longer start, so the lines of one
    // usage text align while their starts have at most 38 characters.
    start.resize(std::max<size_t>(start.size() + 2, 40), ' ');
    return start + what + "\n";
}

std::string usage(const std::string& program, HostMethods hostMethods) {
    return usageLine("usage: " + program + " [options]", "the game in a window") +
           usageLine("       " + program + " --headless [options]",
                     "the game on a virtual clock, driven by --script") +
           usageOptions(hostMethods);
}

std::string usageOptions(HostMethods hostMethods) {
    // The raw text opens with a line break, which leaves a blank line after the usage lines. Its
    // descriptions are aligned by hand to the column optionLines uses, since the host's options
    // are set in between --assets and --script; a change to kColumn needs the same change here.
    return R"(
options:
  --window WxH         window size in pixels; landscape when W > H
                       (default 768x1024 headless; in a window 600x1000, smaller
                       at 3:5 on a small screen)
  --seed N             seed of the game's one random source (default 1)
  --fps N              headless or with --record: frames per second of the clock, 1 to 1000
                       (default 60)
  --draw-frames        headless: draw every frame as a window does, not only for screenshots
                       (for memory and speed figures)
  --settings FILE      settings file, kept after the run (default: headless, none, they live
                       in memory for the run; in a window, booboo-clinic/settings.txt in
                       $XDG_DATA_HOME or ~/.local/share)
  --assets DIR         asset folder (default: the built assets)
)" + hostOptions(hostMethods) +
           R"(  --script FILE        headless: run the commands in FILE; "-" reads them from standard input
                       as they arrive (default: no commands)
  --record FILE        in a window: write the session to FILE as a script that
                       --headless --script replays (the options it needs are in its header);
                       every frame is then 1/fps s and the settings start from the defaults
  --help, -h           print this and exit

Script commands and output: docs/automation.md.
)";
}

}  // namespace engine
