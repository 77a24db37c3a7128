#include "tests/game/Monkey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "tests/game/GameRun.h"

namespace monkey {

using gamerun::Json;

uint64_t Dice::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Dice::uniform() {
    return static_cast<double>(next() >> 11) / 9007199254740992.0;
}

namespace {

// --- what the child sees in one dump

struct Seen {
    double x = 0, y = 0, w = 0, h = 0;
    double sx = 1;
    int opacity = 255;
    int tag = -1;
    bool shown = false;  // it and every parent visible, with a size
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

class Sight {
  public:
    Sight(const Sight&) = delete;
    Sight& operator=(const Sight&) = delete;
    Sight(Json dump, int width, int height)
        : dump_(std::move(dump)), width_(width), height_(height) {
        if (dump_.isNull()) return;
        collect(dump_["root"], true);
        for (const Json& layer : dump_["layers"].items()) {
            const std::string& cls = layer["class"].string();
            layers_.push_back(cls);
            if (cls == "PlayArea" || cls.starts_with("Fingure_")) treatment_ = &layer["members"];
        }
    }

    bool gone() const { return dump_.isNull(); }
    double time() const { return dump_["time"].number(); }
    bool input() const { return dump_["input"].boolean(); }
    bool inTransition() const { return !dump_["transition"].isNull(); }
    bool hasLayer(std::string_view cls) const {
        return std::find(layers_.begin(), layers_.end(), cls) != layers_.end();
    }
    std::string scene() const { return layers_.empty() ? "" : layers_.front(); }
    bool inTreatment() const { return treatment_ != nullptr; }
    int member(std::string_view name) const {
        return treatment_ ? static_cast<int>((*treatment_)[name].number()) : 0;
    }
    int layerMember(std::string_view cls, std::string_view name) const {
        const Json* layer = gamerun::findLayer(dump_, cls);
        return layer ? static_cast<int>((*layer)["members"][name].number()) : 0;
    }
    int stage() const { return member("_stage"); }
    bool toolActive() const { return treatment_ && (*treatment_)["_toolActive"].boolean(); }

    // The top-most node of that name, if any.
    const Seen* find(const std::string& name) const {
        auto it = nodes_.find(name);
        return it == nodes_.end() ? nullptr : &it->second;
    }
    // Shown, and its centre inside the window: a finger can reach it.
    const Seen* reachable(const std::string& name) const {
        const Seen* s = find(name);
        return s && s->shown && onScreen(s->cx(), s->cy()) ? s : nullptr;
    }
    bool onScreen(double x, double y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    const std::vector<Seen>& balloons() const { return balloons_; }
    // Names of the reachable nodes that start with `prefix`.
    std::vector<std::string> reachableWith(std::string_view prefix) const {
        std::vector<std::string> names;
        for (const auto& [name, seen] : nodes_) {
            if (name.starts_with(prefix) && reachable(name)) names.push_back(name);
        }
        return names;
    }
    bool zoomedIn() const {
        const Seen* finger = find("finger");
        return finger && finger->sx > 0.85;
    }
    int wetDrops() const {
        int wet = 0;
        for (int i = 0; i < 35; ++i) {
            const Seen* d = find("drops[" + std::to_string(i) + "]");
            wet += d && d->opacity == 255 ? 1 : 0;
        }
        return wet;
    }
    // Zoomed out before the first wipe and not yet all wet: the shower's turn; then the napkin's.
    bool washing() const { return member("_wipeCount") == 0 && wetDrops() < 35; }
    int opacity(const std::string& name) const {
        const Seen* s = find(name);
        return s ? s->opacity : -1;
    }

  private:
    void collect(const Json& node, bool parentShown) {
        Seen s;
        const Json& box = node["screen"];
        s = {box[0].number(),
             box[1].number(),
             box[2].number(),
             box[3].number(),
             node["sx"].number(),
             static_cast<int>(node["opacity"].number()),
             static_cast<int>(node["tag"].number()),
             false};
        s.shown = parentShown && node["visible"].boolean() && s.w > 1 && s.h > 1 &&
                  node["opacity"].number() > 0;
        const std::string& name = node["name"].string();
        if (name == "balloon")
            balloons_.push_back(s);
        else if (!name.empty())
            nodes_[name] = s;  // later in draw order is on top
        for (const Json& child : node["children"].items()) {
            collect(child, parentShown && node["visible"].boolean());
        }
    }

    const Json dump_;
    int width_, height_;
    std::map<std::string, Seen> nodes_;
    std::vector<Seen> balloons_;
    std::vector<std::string> layers_;
    const Json* treatment_ = nullptr;
};

struct Point {
    double x = 0, y = 0;
};

// How deep a dump is in the game: a rank to compare and a name to print.
std::pair<int, std::string> depthOf(const Sight& s) {
    if (s.hasLayer("BallonPop")) {
        const int pops = s.layerMember("BallonPop", "_popCount");
        return {40 + pops, "balloon game, " + std::to_string(pops) + " popped"};
    }
    if (s.hasLayer("Paint_Popup")) return {35, "painting popup"};
    if (s.hasLayer("Banded_Popup")) return {30, "bandage chooser"};
    if (s.inTreatment()) {
        if (s.zoomedIn()) return {10 + s.stage(), "stage " + std::to_string(s.stage())};
        if (s.washing()) return {3, "washing"};
        return {4, "drying"};
    }
    if (s.scene() == "LevelScreen") return {2, "level screen"};
    if (s.scene() == "MainScreen") return {1, "main screen"};
    return {0, "splash"};
}

// What counts as getting on: any of these changing to a value not seen in this scene.
std::string progressKey(const Sight& s) {
    std::ostringstream key;
    key << s.scene();
    for (const char* overlay : {"Banded_Popup", "Paint_Popup", "BallonPop"}) {
        key << (s.hasLayer(overlay) ? "+" : "-");
    }
    if (s.inTreatment()) {
        key << " st" << s.stage() << " ph" << s.member("phase") << " wet" << s.wetDrops() << " wipe"
            << s.member("_wipeCount") << " zoom" << s.zoomedIn();
        for (const char* faded : {"injuries[1]", "water", "iceInjury", "sprayInjury", "monster1",
                                  "monster2", "katoPiece1", "katoPiece2"}) {
            key << " " << s.opacity(faded);
        }
        for (const char* germ : {"germ1", "germ2", "germ3"}) {
            const Seen* g = s.find(germ);
            key << (g && g->tag == 10 ? "x" : "o");
        }
    }
    key << " pops" << s.layerMember("BallonPop", "_popCount");
    return key.str();
}

// --- the child

using SightPtr = std::shared_ptr<const Sight>;
// Where the finger should go next, asked again at each look (the tool follows the finger, the
// plate slides in, a balloon rises).
using Aim = std::function<Point(const Sight&, Point touch)>;
using Done = std::function<bool(const Sight&)>;

// The names a child's hand is drawn to, and the places it drags them to.
const char* const kTouchables[] = {"playButton",
                                   "soundButton",
                                   "legs[1]",
                                   "legs[2]",
                                   "legs[3]",
                                   "legs[4]",
                                   "shower",
                                   "napkin",
                                   "nextButton",
                                   "tool",
                                   "target",
                                   "monster1",
                                   "monster2",
                                   "katoPiece1",
                                   "katoPiece2",
                                   "germ1",
                                   "germ2",
                                   "germ3",
                                   "panelThumbs[0]",
                                   "panelThumbs[1]",
                                   "panelThumbs[2]",
                                   "panelThumbs[3]",
                                   "panelThumbs[4]",
                                   "panelThumbs[5]",
                                   "panelThumbs[6]",
                                   "panelThumbs[7]",
                                   "panelThumbs[8]",
                                   "panelThumbs[9]",
                                   "panelThumbs[10]",
                                   "panelThumbs[11]",
                                   "panelThumbs[12]",
                                   "panelThumbs[13]",
                                   "bandageThumbs[0]",
                                   "bandageThumbs[3]",
                                   "bandageThumbs[7]",
                                   "bandageThumbs[9]",
                                   "pencils[1]",
                                   "pencils[4]",
                                   "pencils[8]",
                                   "toolButtons[1]",
                                   "toolButtons[3]",
                                   "scissors",
                                   "colorPato"};
const char* const kPlaces[] = {"target",    "plate",       "finger",         "germ2",
                               "colorPato", "injuries[1]", "panelThumbs[3]", "drops[20]"};
const char* const kWayOut[] = {"levelButton", "homeButton"};

class Child {
  public:
    Child(const Options& options, Report& report)
        : o_(options), report_(report), dice_(options.seed * 7919ull + 17) {}

    void play() {
        while (report_.played < o_.virtualSeconds - 1 && report_.faults.size() < 5) playOneRun();
    }

  private:
    // --- one launch of the game, until it ends or the time is up

    void playOneRun() {
        report_.runs.emplace_back();
        Run& run = report_.runs.back();
        const uint32_t gameSeed = o_.seed + 1000u * static_cast<uint32_t>(report_.runs.size() - 1);
        run.args = {"--window", std::to_string(o_.width) + "x" + std::to_string(o_.height),
                    "--seed", std::to_string(gameSeed)};
        gamerun::GameProcess game(gamerun::Launch{
            .args = run.args, .answerSeconds = o_.answerSeconds, .keepDumpLines = true});
        game_ = &game;
        resetRunState();
        look();
        const double budget = o_.virtualSeconds - report_.played;
        while (game.alive() && !sight_->gone() && now_ < budget && report_.faults.size() < 5) {
            takeOneStep();
        }
        report_.played += now_;
        run.exitCode = game.finish();
        run.script = game.sent();
        run.output = game.output();
        run.errors = game.errors();
        judgeEnd(run, game.frozen());
        game_ = nullptr;
    }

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

    void takeOneStep() {
        const SightPtr s = sight_;  // kept alive while the step looks again
        const double r = dice_.uniform();
        if (rescueSince_ >= 0 || r < 0.5) {
            rightStep(*s);
        } else if (r < 0.78) {
            aimedStep(*s);
        } else {
            wildStep(*s);
        }
        if (dice_.chance(0.3)) waitAndWatch(dice_.between(0.05, 0.6));
    }

    void judgeEnd(Run& run, bool frozen) {
        const std::string where = " (run " + std::to_string(report_.runs.size()) + ", at " +
                                  format(now_) + " s, " + depth_ + ")";
        if (frozen) fault("the game gave no answer for " + format(o_.answerSeconds) + " s" + where);
        if (run.exitCode != 0) fault("exit status " + std::to_string(run.exitCode) + where);
        for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"}) {
            if (run.errors.find(report) != std::string::npos) {
                fault(std::string("sanitizer: ") + report + where + "\n" + run.errors);
                break;
            }
        }
        for (const std::string& line : run.output) {
            if (line.find("] exit: ") == std::string::npos) continue;
            const double t = std::atof(line.c_str() + 1);
            run.endedByBackKey = lastBackKey_ >= 0 && t - lastBackKey_ <= 0.1;
            if (!run.endedByBackKey) {
                fault("the game ended itself without a back key: " + line + where);
            }
        }
    }

    // --- looking: every dump is checked

    void look() {
        sight_ = std::make_shared<const Sight>(game_->dump(), o_.width, o_.height);
        scanNewLines();
        const Sight& s = *sight_;
        if (s.gone()) return;
        now_ = s.time();
        watchInput(s);
        watchDepth(s);
        watchProgress(s);
    }

    void scanNewLines() {
        const std::vector<std::string>& output = game_->output();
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
            pausedWhenOff_ = paused_;
        }
        // The main loop stands still in the background: a hold does not count down there.
        const double off = s.time() - inputOffSince_ - (paused_ - pausedWhenOff_);
        if (off > report_.longestInputOff) {
            report_.longestInputOff = off;
            report_.longestInputOffWhere = "from " + format(inputOffSince_) + " s, run " +
                                           std::to_string(report_.runs.size()) + ", " + depth_;
        }
        if (off > o_.inputOffLimit && !inputFaultSaid_) {
            inputFaultSaid_ = true;
            fault("input off for " + format(off) + " s since " + format(inputOffSince_) + " s (" +
                  depth_ + ")");
        }
    }

    void watchDepth(const Sight& s) {
        const auto [rank, name] = depthOf(s);
        depth_ = name;
        if (rank > report_.deepestRank) {
            report_.deepestRank = rank;
            report_.deepest = name;
        }
        if (s.inTreatment() && s.zoomedIn()) {
            report_.maxStage = std::max(report_.maxStage, s.stage());
        }
        report_.mostPops = std::max(report_.mostPops, s.layerMember("BallonPop", "_popCount"));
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
        if (seenKeys_.insert(progressKey(s)).second) {
            lastProgress_ = s.time();
            rescueSince_ = -1;
            return;
        }
        if (rescueSince_ < 0 && s.time() - lastProgress_ > o_.stuckAfter) {
            rescueSince_ = s.time();
            ++report_.actions["help"];
        }
        if (rescueSince_ >= 0 && s.time() - rescueSince_ > o_.rescueWithin && !stuckSaid_) {
            stuckSaid_ = true;
            fault("no way forward: nothing new for " + format(s.time() - lastProgress_) +
                  " s, the last " + format(s.time() - rescueSince_) +
                  " s with the right touches, at " + format(s.time()) + " s (" + depth_ + ", " +
                  progressKey(s) + ")");
        }
    }

    void fault(const std::string& what) {
        report_.faults.push_back("seed " + std::to_string(o_.seed) + ": " + what);
    }

    static std::string format(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", v);
        return text;
    }

    // --- touching

    std::string at(Point p) const {
        const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, o_.width - 1);
        const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, o_.height - 1);
        return std::to_string(x) + "," + std::to_string(y);
    }
    Point anywhere() { return {dice_.between(0, o_.width), dice_.between(0, o_.height)}; }
    Point near(Point p, double spread) {
        return {p.x + dice_.between(-spread, spread), p.y + dice_.between(-spread, spread)};
    }
    Point inside(const Seen& s) {
        return {s.x + s.w * dice_.between(0.3, 0.7), s.y + s.h * dice_.between(0.3, 0.7)};
    }
    static Aim still(Point p) {
        return [p](const Sight&, Point) { return p; };
    }

    void send(const std::string& command) {
        if (command == "key back") lastBackKey_ = now_;
        game_->send(command);
    }
    void frames(int n) { send("frames " + std::to_string(n)); }
    // Time in the background, between "background" and "foreground".
    void away(double seconds) {
        const std::string wait = format(seconds);
        send("wait " + wait);
        paused_ += std::atof(wait.c_str());
    }

    // Waits in slices, looking after each, so that a hold is measured to a quarter second.
    void waitAndWatch(double seconds) {
        for (double left = seconds; left > 0.001 && game_->alive(); left -= 0.25) {
            send("wait " + format(std::min(0.25, left)));
            look();
        }
    }

    void tap(Point p) {
        ++report_.actions["tap"];
        send("down " + at(p));
        frames(1);
        send("up " + at(p));
        frames(1);
        look();
    }

    // A finger put down at `from` and carried at `speed` pixels a frame to each goal in turn,
    // rubbed there `rubs` frames, then lifted (or now and then cancelled). `done` ends it early.
    void stroke(Point from, const std::vector<Aim>& goals, double speed, int rubs,
                const Done& done = nullptr) {
        Point touch = from;
        send("down " + at(touch));
        frames(1);
        look();
        for (const Aim& goal : goals) {
            if (!game_->alive() || (done && done(*sight_))) break;
            Point g = goal(*sight_, touch);
            for (int moves = 0; moves < 150 && game_->alive(); ++moves) {
                const double dx = g.x - touch.x, dy = g.y - touch.y, len = std::hypot(dx, dy);
                if (len < 1) break;
                const double stepLen = std::min(speed, len);
                touch = {touch.x + dx / len * stepLen, touch.y + dy / len * stepLen};
                send("move " + at(touch));
                frames(1);
                if (moves % 6 == 5) {
                    look();
                    g = goal(*sight_, touch);
                }
            }
            interrupt();
            for (int i = 0; i < rubs && game_->alive(); ++i) {
                if (i % 6 == 0) {
                    look();
                    if (done && done(*sight_)) break;
                    g = goal(*sight_, touch);
                }
                touch = {g.x + (i % 2 ? 1 : -1), g.y};
                send("move " + at(touch));
                frames(1);
            }
        }
        const bool cancel = dice_.chance(0.08);
        if (cancel) ++report_.actions["cancel"];
        send((cancel ? "cancel " : "up ") + at(touch));
        frames(1);
        look();
    }

    // What else a child does while one finger is busy: a second finger, the back key, a trip
    // to the background.
    void interrupt() {
        const double r = dice_.uniform();
        if (r < 0.08) {
            ++report_.actions["second finger"];
            const Point p = anywhere();
            send("down " + at(p) + " 1");
            frames(1 + dice_.below(10));
            send((dice_.chance(0.5) ? "up " : "cancel ") + at(near(p, 20)) + " 1");
            frames(1);
        } else if (r < 0.10) {
            ++report_.actions["back"];
            send("key back");
            frames(1);
        } else if (r < 0.12) {
            ++report_.actions["background"];
            send("background");
            away(dice_.between(0.1, 2.0));
            send("foreground");
            frames(1);
        }
    }

    // A finger put down and kept there, as a child resting a hand on the screen.
    void hold() {
        ++report_.actions["hold"];
        const Point p = anywhere();
        send("down " + at(p));
        frames(1);
        waitAndWatch(dice_.between(0.5, 4.0));
        send("up " + at(p));
        frames(1);
        look();
    }

    // Where the finger must be for `grip` (a held node) to sit on `target`.
    static Aim gripOnto(const std::string& grip, const std::string& target) {
        return [grip, target](const Sight& s, Point touch) {
            const Seen* goal = s.find(target);
            if (!goal) return touch;
            const Seen* held = s.find(grip);
            if (!held || held->w <= 0) return Point{goal->cx(), goal->cy()};
            return Point{goal->cx() - (held->cx() - touch.x), goal->cy() - (held->cy() - touch.y)};
        };
    }
    static Aim toolOnto(const std::string& target) {
        return [target](const Sight& s, Point touch) {
            const bool tip = s.find("toolTip") && s.find("toolTip")->w > 0;
            if (!s.toolActive()) return touch;
            return gripOnto(tip ? "toolTip" : "tool", target)(s, touch);
        };
    }

    // --- the right next touch for what the screen shows

    void rightStep(const Sight& s) {
        ++report_.actions["right"];
        if (!s.input() || s.inTransition()) return waitAndWatch(dice_.between(0.2, 0.8));
        if (s.hasLayer("BallonPop")) return popPink(s);
        if (s.hasLayer("Paint_Popup")) return paintOrCut(s);
        if (s.hasLayer("Banded_Popup")) return chooseBandage(s);
        if (s.inTreatment()) return treat(s);
        if (s.scene() == "LevelScreen") {
            const std::string leg = "legs[" + std::to_string(1 + dice_.below(4)) + "]";
            if (const Seen* l = s.reachable(leg)) tap(inside(*l));
            return waitAndWatch(dice_.between(0.5, 2.5));
        }
        if (const Seen* play = s.reachable("playButton")) tap(inside(*play));
        waitAndWatch(dice_.between(0.3, 1.5));
    }

    void treat(const Sight& s) {
        if (!s.zoomedIn()) return washOrDry(s);
        if (const Seen* next = s.reachable("nextButton")) return tap(inside(*next));
        const int stage = s.stage();
        if (stage == 7) return carryOrXray(s);
        const Seen* thumb = s.reachable("panelThumbs[" + std::to_string(stage + 1) + "]");
        if (!thumb) {
            if (const Seen* page = s.reachable("panelThumbs[0]")) tap(inside(*page));
            return waitAndWatch(0.3);
        }
        ++report_.actions["tool"];
        std::vector<Aim> goals;
        for (const char* t : stage == 3 ? std::vector<const char*>{"germ1", "germ2", "germ3"}
                                        : std::vector<const char*>{"target"}) {
            goals.push_back(toolOnto(t));
        }
        stroke(inside(*thumb), goals, dice_.between(20, 70), stage == 3 ? 8 : 100,
               [](const Sight& now) { return !now.toolActive(); });
    }

    void washOrDry(const Sight& s) {
        const bool washing = s.washing();
        const Seen* item = s.reachable(washing ? "shower" : "napkin");
        if (!item) {
            if (const Seen* next = s.reachable("nextButton")) return tap(inside(*next));
            return waitAndWatch(0.4);
        }
        ++report_.actions[washing ? "shower" : "napkin"];
        std::vector<Aim> goals;
        for (int i = 0; i < 35; ++i) {
            const std::string drop = "drops[" + std::to_string(i) + "]";
            const Seen* d = s.find(drop);
            if (!d || (d->opacity == 255) != !washing || !s.onScreen(d->cx(), d->cy())) continue;
            if (dice_.chance(0.5)) goals.push_back(gripOnto(washing ? "collider" : "napkin", drop));
        }
        stroke(inside(*item), goals, dice_.between(25, 90), 1);
    }

    void carryOrXray(const Sight& s) {
        for (const char* item : {"monster1", "monster2", "katoPiece1", "katoPiece2"}) {
            const Seen* it = s.reachable(item);
            if (!it || it->opacity == 254) continue;
            ++report_.actions["carry"];
            stroke(inside(*it), {gripOnto(item, "plate")}, dice_.between(6, 14), 2,
                   [item](const Sight& now) { return now.opacity(item) == 254; });
            return waitAndWatch(0.6);
        }
        ++report_.actions["xray"];
        if (const Seen* picture = s.reachable("tool")) return tap(inside(*picture));
        if (const Seen* thumb = s.reachable("panelThumbs[8]")) tap(inside(*thumb));
        waitAndWatch(0.3);
    }

    void chooseBandage(const Sight& s) {
        const auto thumbs = s.reachableWith("bandageThumbs[");
        if (!thumbs.empty()) tap(inside(*s.find(thumbs[size_t(dice_.below(int(thumbs.size())))])));
        waitAndWatch(dice_.between(0.2, 1.0));
    }

    void paintOrCut(const Sight& s) {
        const Seen* picture = s.reachable("colorPato");
        const Seen* scissors = s.reachable("toolButtons[3]");
        if (!picture || !scissors) return waitAndWatch(0.5);
        if (dice_.chance(0.5)) {
            ++report_.actions["paint"];
            const auto pencils = s.reachableWith("pencils[");
            if (!pencils.empty()) {
                tap(inside(*s.find(pencils[size_t(dice_.below(int(pencils.size())))])));
            }
            std::vector<Aim> goals;
            for (int i = 0; i < 4; ++i) goals.push_back(still(inside(*picture)));
            return stroke(inside(*picture), goals, dice_.between(5, 30), 0);
        }
        ++report_.actions["cut"];
        const Point cut{picture->cx() + dice_.between(-10, 10), picture->y - 30};
        stroke(inside(*scissors), {still(cut)}, dice_.between(10, 30), 3);
        waitAndWatch(2.0);
    }

    // A pink balloon is one with an even tag that has not burst (scale 0).
    void popPink(const Sight& s) {
        ++report_.actions["balloon"];
        if (s.layerMember("BallonPop", "_popCount") >= 5) {
            tap(anywhere());
            return waitAndWatch(2.5);
        }
        for (const Seen& b : s.balloons()) {
            if (b.tag % 2 != 0 || b.sx == 0 || !s.onScreen(b.cx(), b.cy() - b.h * 0.2)) continue;
            if (b.cy() > o_.height - 20) continue;
            return tap({b.cx(), b.cy() - b.h * 0.2});  // it rises a little before the touch lands
        }
        waitAndWatch(0.25);
    }

    // --- a touch aimed at something on the screen, not always the right thing

    void aimedStep(const Sight& s) {
        ++report_.actions["aimed"];
        std::vector<std::string> names;
        for (const char* name : kTouchables) {
            if (s.reachable(name)) names.push_back(name);
        }
        for (const char* name : kWayOut) {
            if (s.reachable(name) && dice_.chance(0.1)) names.push_back(name);
        }
        if (s.hasLayer("BallonPop") && dice_.chance(0.5)) return popPink(s);
        if (names.empty()) return wildStep(s);
        const Seen& from = *s.find(names[size_t(dice_.below(int(names.size())))]);
        if (dice_.chance(0.35)) return tap(inside(from));
        std::vector<std::string> places;
        for (const char* place : kPlaces) {
            if (s.find(place)) places.push_back(place);
        }
        ++report_.actions["drag"];
        Aim goal = places.empty() || dice_.chance(0.2)
                       ? still(anywhere())
                       : toolOnto(places[size_t(dice_.below(int(places.size())))]);
        stroke(inside(from), {goal}, dice_.between(8, 80), dice_.below(40));
    }

    // --- a wild child: anything, anywhere

    void wildStep(const Sight& s) {
        ++report_.actions["wild"];
        const double r = dice_.uniform();
        if (r < 0.30) return tap(anywhere());
        if (r < 0.45) return drag(anywhere(), dice_.between(0.03, 0.25), 80);
        if (r < 0.57) return drag(anywhere(), dice_.between(0.5, 2.5), 2000);
        if (r < 0.69) return twoFingers();
        if (r < 0.76) return cancelled();
        if (r < 0.82) return quickTaps();
        if (r < 0.86) return trip();
        if (r < 0.88) return hold();
        if (r < 0.91) return backKey(s);
        waitAndWatch(dice_.between(0.1, 2.0));
    }

    void drag(Point from, double seconds, double reach) {
        ++report_.actions["drag"];
        send("drag " + at(from) + " " + at(near(from, reach)) + " " + format(seconds));
        look();
    }

    void twoFingers() {
        ++report_.actions["two fingers"];
        Point a = anywhere(), b = anywhere();
        send("down " + at(a) + " 0");
        frames(1 + dice_.below(3));
        send("down " + at(b) + " 1");
        frames(1);
        for (int i = 0, n = dice_.below(30); i < n; ++i) {
            a = near(a, 25);
            b = near(b, 25);
            send("move " + at(a) + " 0");
            send("move " + at(b) + " 1");
            frames(1);
        }
        const bool firstUpFirst = dice_.chance(0.5);
        const auto lift = [&](Point p, int id) {
            send(std::string(dice_.chance(0.15) ? "cancel " : "up ") + at(p) + " " +
                 std::to_string(id));
            frames(1 + dice_.below(2));
        };
        lift(firstUpFirst ? a : b, firstUpFirst ? 0 : 1);
        lift(firstUpFirst ? b : a, firstUpFirst ? 1 : 0);
        look();
    }

    void cancelled() {
        ++report_.actions["cancel"];
        Point p = anywhere();
        send("down " + at(p));
        frames(1);
        for (int i = 0, n = dice_.below(20); i < n; ++i) {
            p = near(p, 30);
            send("move " + at(p));
            frames(1);
        }
        send("cancel " + at(p));
        frames(1);
        look();
    }

    void quickTaps() {
        ++report_.actions["quick taps"];
        const Point p = anywhere();
        for (int i = 0, n = 2 + dice_.below(5); i < n; ++i) send("tap " + at(near(p, 10)));
        look();
    }

    void trip() {
        ++report_.actions["background"];
        send("background");
        away(dice_.between(0.1, 3.0));
        send("foreground");
        frames(1);
        look();
    }

    // Rarer where it throws away a treatment, as a child mostly leaves the key alone.
    void backKey(const Sight& s) {
        if ((s.inTreatment() || s.hasLayer("BallonPop")) && !dice_.chance(0.3))
            return tap(anywhere());
        ++report_.actions["back"];
        send("key back");
        frames(1);
        look();
    }

    const Options& o_;
    Report& report_;
    Dice dice_;
    gamerun::GameProcess* game_ = nullptr;
    SightPtr sight_ = std::make_shared<const Sight>(Json(), 0, 0);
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
