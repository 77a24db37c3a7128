/*
 * Plays the game in launch after launch until the virtual play time is nearly used up or five
 * faults are on record. The driver asks the chooser for one step at a time; its commands come back
 * through the Hand interface to the game process, and a look turns a fresh dump into the sight
 * that both sides read. The same look feeds the watchers for warnings, input, depth and progress,
 * and the progress watcher decides whether the next step must be a helping one. When a launch
 * ends, its exit status, errors and output are judged.
 */
#include "tests/game/Monkey.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

#include "tests/game/GameRun.h"
#include "tests/game/MonkeyChoice.h"
#include "tests/game/MonkeySight.h"

namespace monkey {

// Only the state carries over between calls: it steps by an odd constant and wraps at 64 bits, so
// it meets every value before it repeats. The mixing works on the copy in z.
uint64_t Dice::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Dice::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The largest
    // result is (2^53 - 1) / 2^53, so 1.0 itself never comes out.
    return static_cast<double>(next() >> 11) / 9007199254740992.0;
}

namespace {

// The driver: launches the game, lets the chooser act through it, and watches every dump for
// a fault (a crash, a freeze, input held off, a warning, no way forward).
class Child : public Hand {
  public:
    // The chooser gets *this while the Child is still being built. That works because its
    // constructor only stores the reference and calls nothing on it.
    Child(const Options& options, Report& report)
        : o_(options), report_(report), chooser_(options, *this, report.actions) {}

    void play() {
        while (report_.played < o_.virtualSeconds - 1 && report_.faults.size() < 5) playOneRun();
    }

    SightPtr sight() const override { return sight_; }
    bool alive() const override { return game_->alive(); }

  private:
    // --- one launch of the game, until it ends or the time is up

    void playOneRun() {
        // The reference stays valid for this launch only: the next emplace_back may move the runs.
        report_.runs.emplace_back();
        Run& run = report_.runs.back();
        // Each launch gets its own game seed: with seed 7 the first plays 7, the second 1007. The
        // chooser's dice are not restarted, so the child goes on differently too.
        const uint32_t gameSeed = o_.seed + 1000u * static_cast<uint32_t>(report_.runs.size() - 1);
        run.args = {"--window", std::to_string(o_.width) + "x" + std::to_string(o_.height),
                    "--seed", std::to_string(gameSeed)};
        gamerun::GameProcess game(gamerun::Launch{
            .args = run.args, .answerSeconds = o_.answerSeconds, .keepDumpLines = true});
        // The process lives on this stack frame, so game_ is valid only until the reset to nullptr
        // below, and the chooser may act only in between.
        game_ = &game;
        resetRunState();
        // The loop condition and the first step read sight_, which still shows the previous launch
        // until this look.
        look();
        const double budget = o_.virtualSeconds - report_.played;
        while (game.alive() && !sight_->gone() && now_ < budget && report_.faults.size() < 5) {
            chooser_.takeOneStep(rescueSince_ >= 0);
        }
        // Counts up to the last dump that carried a time; whatever passed after it is left out.
        report_.played += now_;
        run.exitCode = game.finish();
        run.script = game.sent();
        run.output = game.output();
        run.errors = game.errors();
        judgeEnd(run, game.frozen());
        game_ = nullptr;
    }

    // Clears what belongs to one launch. The paused_ total runs on, as only differences of it are
    // used, and the two "said" flags stay set, so a long input hold and a dead end are each
    // reported once per play.
    void resetRunState() {
        now_ = 0;
        inputOffSince_ = -1;
        lastProgress_ = 0;
        rescueSince_ = -1;
        lastBackKey_ = -1;
        seenKeys_.clear();
        scene_.clear();
        scanned_ = 0;
    }

    void judgeEnd(Run& run, bool frozen) {
        const std::string where = " (run " + std::to_string(report_.runs.size()) + ", at " +
                                  threeDecimals(now_) + " s, " + depth_ + ")";
        if (frozen)
            fault("the game gave no answer for " + threeDecimals(o_.answerSeconds) + " s" + where);
        if (run.exitCode != 0) fault("exit status " + std::to_string(run.exitCode) + where);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"}) {
            if (run.errors.find(report) != std::string::npos) {
                fault(std::string("sanitizer: ") + report + where + "\n" + run.errors);
                // The fault already holds the whole error text, so a second marker would only
                // repeat it.
                break;
            }
        }
        for (const std::string& line : run.output) {
            if (line.find("] exit: ") == std::string::npos) continue;
            // Skips the first character and reads the number up to the bracket: "[12.345] exit:
            // ..." gives 12.345. With the last back key noted at 12.300 the gap is 0.045 s, within
            // the 0.1 s allowed, so the key counts as the cause.
            const double t = std::atof(line.c_str() + 1);
            run.endedByBackKey = lastBackKey_ >= 0 && t - lastBackKey_ <= 0.1;
            if (!run.endedByBackKey) {
                fault("the game ended itself without a back key: " + line + where);
            }
        }
    }

    // --- looking: every dump is checked

    void look() override {
        // Makes a new Sight instead of changing the old one, so a step that still holds the
        // earlier pointer can go on reading its nodes.
        sight_ = std::make_shared<const Sight>(game_->dump(), o_.width, o_.height);
        scanNewLines();
        const Sight& s = *sight_;
        // Without a live dump now_ keeps the last known time, which the played total and the end
        // messages then use.
        if (s.gone()) return;
        now_ = s.time();
        watchInput(s);
        watchDepth(s);
        watchProgress(s);
    }

    void scanNewLines() {
        const std::vector<std::string>& output = game_->output();
        // The output only has its new tail read: scanned_ remembers where the last look stopped,
        // so a warning is not reported twice.
        for (; scanned_ < output.size(); ++scanned_) {
            const std::string& line = output[scanned_];
            if (line.starts_with('{')) continue;
            if (line.find("] warning: ") != std::string::npos) fault("warning line: " + line);
        }
    }

    void watchInput(const Sight& s) {
        if (s.input()) {
            inputOffSince_ = -1;
            return;
        }
        if (inputOffSince_ < 0) {
            inputOffSince_ = s.time();
            // Remembers the background total at the start of the hold, to take off only what is
            // added later. Input off at 10.0 s and still off at 13.0 s, with 2.0 s spent away,
            // counts as 1.0 s.
            pausedWhenOff_ = paused_;
        }
        // The main loop stands still in the background: a hold does not count down there.
        const double off = s.time() - inputOffSince_ - (paused_ - pausedWhenOff_);
        if (off > report_.longestInputOff) {
            report_.longestInputOff = off;
            report_.longestInputOffWhere = "from " + threeDecimals(inputOffSince_) + " s, run " +
                                           std::to_string(report_.runs.size()) + ", " + depth_;
        }
        if (off > o_.inputOffLimit && !inputFaultSaid_) {
            inputFaultSaid_ = true;
            fault("input off for " + threeDecimals(off) + " s since " +
                  threeDecimals(inputOffSince_) + " s (" + depth_ + ")");
        }
    }

    void watchDepth(const Sight& s) {
        const auto [rank, name] = depthOf(s);
        depth_ = name;
        // Strictly deeper, so the first place met at a rank keeps its name in the report.
        if (rank > report_.deepestRank) {
            report_.deepestRank = rank;
            report_.deepest = name;
        }
        if (s.inTreatment() && s.zoomedIn()) {
            report_.maxStage = std::max(report_.maxStage, s.stage());
        }
        report_.mostPops = std::max(report_.mostPops, s.pops());
    }

    // Getting on: a new scene, or a state not met before in this scene. Without it for
    // `stuckAfter` seconds the child starts helping (always the right next touch); if that
    // does not get on within `rescueWithin` seconds either, the game has left no way forward.
    void watchProgress(const Sight& s) {
        if (s.inTransition() || s.scene() != scene_) {
            scene_ = s.scene();
            seenKeys_.clear();
            lastProgress_ = s.time();
            rescueSince_ = -1;
            return;
        }
        // insert() reports true only for a key not yet in the set, so going round between known
        // states is no progress.
        if (seenKeys_.insert(progressKey(s)).second) {
            lastProgress_ = s.time();
            rescueSince_ = -1;
            return;
        }
        // With the default limits and the last new state at 100 s, help starts at the first look
        // after 160 s. If that look is at 160.2 s, the fault comes at the first one after 190.2 s.
        if (rescueSince_ < 0 && s.time() - lastProgress_ > o_.stuckAfter) {
            rescueSince_ = s.time();
            ++report_.actions["help"];
        }
        if (rescueSince_ >= 0 && s.time() - rescueSince_ > o_.rescueWithin && !stuckSaid_) {
            stuckSaid_ = true;
            fault("no way forward: nothing new for " + threeDecimals(s.time() - lastProgress_) +
                  " s, the last " + threeDecimals(s.time() - rescueSince_) +
                  " s with the right touches, at " + threeDecimals(s.time()) + " s (" + depth_ +
                  ", " + progressKey(s) + ")");
        }
    }

    void fault(const std::string& what) {
        report_.faults.push_back("seed " + std::to_string(o_.seed) + ": " + what);
    }

    void send(const std::string& command) override {
        // Notes the time of the last look, which judgeEnd compares with the game's own exit time.
        if (command == "key back") lastBackKey_ = now_;
        game_->send(command);
    }
    void away(double seconds) override {
        const std::string wait = threeDecimals(seconds);
        send("wait " + wait);
        // Adds the rounded number the game was sent, not the raw one: 1.23456 goes out as "1.235"
        // and counts as 1.235.
        paused_ += std::atof(wait.c_str());
    }

    void waitAndWatch(double seconds) override {
        // A wait of 0.6 s becomes 0.25, 0.25 and 0.1. The 0.001 floor keeps a rounding remainder
        // from sending one more wait of zero length.
        for (double left = seconds; left > 0.001 && game_->alive(); left -= 0.25) {
            send("wait " + threeDecimals(std::min(0.25, left)));
            look();
        }
    }

    const Options& o_;
    Report& report_;
    Chooser chooser_;
    gamerun::GameProcess* game_ = nullptr;
    // Starts as an empty sight, so the pointer can be followed even before the first look.
    SightPtr sight_ = std::make_shared<const Sight>();
    double now_ = 0;
    double inputOffSince_ = -1;
    double lastProgress_ = 0;
    double rescueSince_ = -1;
    double lastBackKey_ = -1;
    double paused_ = 0;
    double pausedWhenOff_ = 0;
    bool inputFaultSaid_ = false;
    bool stuckSaid_ = false;
    size_t scanned_ = 0;
    std::set<std::string> seenKeys_;
    std::string scene_;
    std::string depth_ = "splash";
};

}  // namespace

std::string Report::summary() const {
    std::ostringstream out;
    int byBackKey = 0;
    for (const Run& run : runs) byBackKey += run.endedByBackKey ? 1 : 0;
    out << "played " << played << " virtual s in " << runs.size() << " run(s) (" << byBackKey
        << " ended by the back key); deepest: " << deepest << "; highest stage: " << maxStage
        << "; most pops: " << mostPops << "; longest input off: " << longestInputOff << " s ("
        << longestInputOffWhere << ")\n  touches:";
    for (const auto& [kind, count] : actions) out << " " << kind << " " << count << ",";
    out << "\n";
    for (const std::string& f : faults) out << "  FAULT " << f << "\n";
    return out.str();
}

Report play(const Options& options) {
    Report report;
    Child(options, report).play();
    return report;
}

}  // namespace monkey
