/*
 * Writes a session as script lines by keeping written_, the frame the script has reached, in step
 * with the frame of each thing that happens. An event first goes through catchUp, which emits the
 * frames owed and moves written_ up, and then through write, which adds the line itself.
 * LiveRecorder supplies the engine's current frame and listens to the dispatcher's queue, while
 * SessionRecorder knows only the numbers it is given. Frames are expected in rising order, since
 * written_ does not go back. Once done_ is set the script is closed and later calls add nothing.
 */
#include "engine/platform/SessionRecorder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/automation/Dump.h"
#include "engine/automation/Script.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// As short as it can be while the script reader (strtod, then float) gets the very same float.
std::string coordinate(float value) {
    char text[40];
    // 0.1f reads back exactly from 6 digits and prints as 0.1; 1234567 would become 1.23457e+06,
    // so it goes on to 9 digits, which are enough for every finite float. A NaN equals nothing and
    // leaves with the 17-digit text.
    for (int digits : {6, 9, 17}) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (static_cast<float>(std::strtod(text, nullptr)) == value) break;
    }
    return text;
}

const char* touchVerb(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "down";
        case TouchPhase::Moved:
            return "move";
        case TouchPhase::Ended:
            return "up";
        case TouchPhase::Cancelled:
            return "cancel";
    }
    // Reached only by a value outside the cases above; it ends the touch.
    return "cancel";
}

std::string touchLine(const EventDispatcher::QueuedEvent& e) {
    std::string line =
        std::string(touchVerb(e.phase)) + " " + coordinate(e.point.x) + "," + coordinate(e.point.y);
    // Touch 0 is written without its id: "down 10,20" is touch 0, "down 10,20 3" is touch 3.
    if (e.id != 0) line += " " + std::to_string(e.id);
    return line;
}

std::string hostMissing(const SimulatedHostOptions& host) {
    std::string list;
    for (const std::string& method : host.missing) list += (list.empty() ? "" : ",") + method;
    return list;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string settingsLine(const RunOptions& options) {
    if (!options.settingsFile) return "# settings: the defaults, kept in memory\n";
    return "# settings: started from the state of " + options.settingsFile->string() +
           "; the replay reaches the same state only when given --settings with a copy of that "
           "file as it was at the start\n";
}

// The "frames N" lines that advance a script from frame `from` to frame `to`.
std::string framesLines(uint64_t from, uint64_t to) {
    // A span longer than kMostFramesPerLine is split: if the limit were 1000, 2500 frames would
    // give lines of 1000, 1000 and 500. An empty span gives no line.
    std::string lines;
    while (from < to) {
        uint64_t step = std::min<uint64_t>(to - from, kMostFramesPerLine);
        lines += "frames " + std::to_string(step) + "\n";
        from += step;
    }
    return lines;
}

}  // namespace

std::string replayArguments(const RunOptions& options) {
    std::string args = "--window " + sizeText(options.windowWidth, options.windowHeight) +
                       " --seed " + std::to_string(options.seed) + " --fps " +
                       std::to_string(options.fps);
    // Options that still have their default are left out from here on, which keeps the replay
    // command short.
    if (options.assets != std::filesystem::path(BOOBOO_DEFAULT_ASSET_DIR)) {
        args += " --assets " + options.assets.string();
    }
    if (options.drawEveryFrame) args += " --draw-frames";
    // Walks the method table and not the set of answers, so the options come out in the table's
    // order and a method without a yesOption is passed over.
    for (const HostMethod& method : options.host.methods) {
        if (!method.yesOption.empty() && options.host.yes.count(std::string(method.name))) {
            args += " " + std::string(method.yesOption);
        }
    }
    if (!options.host.missing.empty()) args += " --host-missing " + hostMissing(options.host);
    return args;
}

std::string recordingHeader(const RecordedRun& run) {
    const RunOptions& o = run.options;
    std::string window = sizeText(o.windowWidth, o.windowHeight) + " pixels";
    // A screenWidth of 0 means that no screen size was given. A 1600x1200 drawable in an 800x600
    // window gets both sizes in the header.
    bool scaled = run.screenWidth > 0 &&
                  (run.screenWidth != o.windowWidth || run.screenHeight != o.windowHeight);
    if (scaled) window += " (" + sizeText(run.screenWidth, run.screenHeight) + " screen units)";
    return "# A session recorded in " + run.place + ". Replay it with\n#   " + run.program +
           " --headless " + replayArguments(o) + " --script " + run.scriptFile + "\n" +
           "# window: " + window + ", seed " + std::to_string(o.seed) + ", " +
           std::to_string(o.fps) + " frames per second, each frame 1/" + std::to_string(o.fps) +
           " s of the clock\n" + settingsLine(o) +
           "# touches are in the window's pixels; frames N: the frames between events\n";
}

SessionRecorder::SessionRecorder(std::ostream& out, const std::string& header) : out_(out) {
    out_ << header;
    out_.flush();
}

void SessionRecorder::event(uint64_t frame, const EventDispatcher::QueuedEvent& event) {
    if (!event.isKey) {
        // The frames owed must come before the event: with written_ at 10 and an event at frame
        // 25, the script gets "frames 15" and then the touch, which the replay delivers in frame
        // 26 as the session did.
        catchUp(frame);
        write(touchLine(event));
        return;
    }
    std::string_view name = scriptKeyName(event.key);
    // Leaving before catchUp keeps a skipped key from splitting the frame count into two lines.
    if (name.empty()) return;  // a key no script can press reaches no listener that cares
    catchUp(frame);
    write("key " + std::string(name));
}

void SessionRecorder::background(uint64_t frame) {
    catchUp(frame);
    write("background");
}

void SessionRecorder::foreground(uint64_t frame) {
    catchUp(frame);
    write("foreground");
}

void SessionRecorder::comment(uint64_t frame, const std::string& text) {
    catchUp(frame);
    write("# " + text);
}

void SessionRecorder::frameRan(uint64_t frame, uint64_t batch) {
    // With written_ at 100 and a batch of 60, nothing is written until frame 160, then "frames
    // 60". An event in between moves written_ and so starts the count again.
    if (frame >= written_ + batch) catchUp(frame);
}

void SessionRecorder::finish(uint64_t frame) {
    if (done_) return;
    // ending() must be asked before done_ is set, because it returns nothing afterwards.
    out_ << ending(frame);
    out_.flush();
    done_ = true;
}

std::string SessionRecorder::ending(uint64_t frame) const {
    if (done_) return {};
    // A frame at or behind written_ adds no frames lines, just the dump and quit. written_ stays
    // as it is, so the recording can go on.
    return framesLines(written_, std::max(frame, written_)) + "dump\nquit\n";
}

void SessionRecorder::endedByGame(uint64_t frame) {
    if (done_) return;
    catchUp(frame);
    // No dump or quit follows, since the replayed game ends the run itself in that last frame.
    // Both calls must come before done_ is set, as they do nothing after it.
    write("# the game ended the application in the frame above");
    done_ = true;
}

void SessionRecorder::catchUp(uint64_t frame) {
    if (done_ || written_ >= frame) return;
    out_ << framesLines(written_, frame);
    out_.flush();
    written_ = frame;
}

void SessionRecorder::write(const std::string& line) {
    if (done_) return;
    out_ << line << '\n';
    out_.flush();
}

// The batch is fps frames, one second of the virtual clock. The header is written while recorder_
// is built, before the observer is installed, so no event can precede it. The observer holds
// `this`, so the recorder must stay where it is while it listens.
LiveRecorder::LiveRecorder(std::ostream& out, const RecordedRun& run)
    : recorder_(out, recordingHeader(run)), batch_(static_cast<uint64_t>(run.options.fps)) {
    engine().dispatcher().setQueueObserver(
        [this](const EventDispatcher::QueuedEvent& e) { recorder_.event(engine().frame(), e); });
}

LiveRecorder::~LiveRecorder() {
    // Without this the dispatcher would go on calling an observer that points to a destroyed
    // recorder.
    engine().dispatcher().setQueueObserver({});
}

void LiveRecorder::frameRan() {
    recorder_.frameRan(engine().frame(), batch_);
}

void LiveRecorder::background() {
    recorder_.background(engine().frame());
}

void LiveRecorder::foreground() {
    recorder_.foreground(engine().frame());
}

void LiveRecorder::comment(const std::string& text) {
    recorder_.comment(engine().frame(), text);
}

void LiveRecorder::gameEnded() {
    recorder_.endedByGame(engine().frame());
}

void LiveRecorder::finish(std::ostream& dumpOut) {
    // Called for the dump it prints; its text is dropped, because recorder_.finish writes the same
    // ending to the script.
    if (endingNow(dumpOut).empty()) return;
    recorder_.finish(engine().frame());
}

std::string LiveRecorder::endingNow(std::ostream& dumpOut) {
    // The ending is asked for first, so a script that has already ended causes no dump.
    std::string ending = recorder_.ending(engine().frame());
    if (ending.empty()) return ending;
    dumpOut << dumpState() << '\n';
    dumpOut.flush();
    return ending;
}

}  // namespace engine
