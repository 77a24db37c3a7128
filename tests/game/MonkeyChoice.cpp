/*
 * Turns a sight of the game into the next commands, as a weighted draw between the right touch,
 * one aimed at a named node and a wild one. Each step picks nodes out of the current sight, makes
 * points from them and sends finger commands through the Hand. Longer touches run as a stroke,
 * which looks again on the way and asks its aims anew, so the finger can follow things that move.
 * All chance comes from the one dice, so the order of the draws is part of what a seed replays.
 * Each kind of touch is counted in the map the caller lends.
 */
#include "tests/game/MonkeyChoice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace monkey {

namespace {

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
// Kept out of the list of touchables because aimedStep lets each of these in only one time in ten.
const char* const kWayOut[] = {"levelButton", "homeButton"};

}  // namespace

std::string threeDecimals(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// The ull factor widens the product to 64 bits, so a large seed does not wrap at 32; seed 1 starts
// the dice at 7936. The hand may not be used here, as its owner is still being constructed.
Chooser::Chooser(const Options& options, Hand& hand, std::map<std::string, int>& actions)
    : o_(options), hand_(hand), actions_(actions), dice_(options.seed * 7919ull + 17) {}

void Chooser::takeOneStep(bool helping) {
    const SightPtr s = hand_.sight();  // kept alive while the step looks again
    const double r = dice_.uniform();
    // Without help, 50% of the steps are right, 28% aimed and 22% wild. The draw is made even
    // while helping, when its value no longer matters.
    if (helping || r < 0.5) {
        rightStep(*s);
    } else if (r < 0.78) {
        aimedStep(*s);
    } else {
        wildStep(*s);
    }
    if (dice_.chance(0.3)) hand_.waitAndWatch(dice_.between(0.05, 0.6));
}

// --- touching

std::string Chooser::at(Point p) const {
    // Rounds first and clamps after: on a 768 wide screen 767.8 rounds to 768, which is off the
    // screen, and comes back to 767. Points that near() pushes past an edge are caught here too.
    const int x = std::clamp(static_cast<int>(std::lround(p.x)), 0, o_.width - 1);
    const int y = std::clamp(static_cast<int>(std::lround(p.y)), 0, o_.height - 1);
    return std::to_string(x) + "," + std::to_string(y);
}

Chooser::Point Chooser::anywhere() {
    // Braced values are evaluated left to right, so x always takes the first draw and y the
    // second.
    return {dice_.between(0, o_.width), dice_.between(0, o_.height)};
}

// Spreads over a square around the point, and the result may lie off the screen until at() clamps
// it.
Chooser::Point Chooser::near(Point p, double spread) {
    return {p.x + dice_.between(-spread, spread), p.y + dice_.between(-spread, spread)};
}

Chooser::Point Chooser::inside(const Seen& s) {
    // Stays in the middle 40% of each side, clear of the edges: a node at x 100 and 50 wide is
    // touched between 115 and 135.
    return {s.x + s.w * dice_.between(0.3, 0.7), s.y + s.h * dice_.between(0.3, 0.7)};
}

Chooser::Aim Chooser::still(Point p) {
    return [p](const Sight&, Point) { return p; };
}

void Chooser::tap(Point p) {
    ++actions_["tap"];
    // The frame between the two commands keeps the down and the up from falling together.
    send("down " + at(p));
    frames(1);
    send("up " + at(p));
    frames(1);
    hand_.look();
}

// A finger put down at `from` and carried at `speed` pixels a frame to each goal in turn,
// rubbed there `rubs` frames, then lifted (or now and then cancelled). `done` ends it early.
void Chooser::stroke(Point from, const std::vector<Aim>& goals, double speed, int rubs,
                     const Done& done) {
    Point touch = from;
    send("down " + at(touch));
    frames(1);
    hand_.look();
    for (const Aim& goal : goals) {
        // Asked before every goal, and so also right after the first look: a touch that picked
        // nothing up ends here. It also ends the remaining goals once the rubbing below has met
        // `done`.
        if (!hand_.alive() || (done && done(now()))) break;
        Point g = goal(now(), touch);
        // The cap ends the chase of a goal that keeps moving away or can't be reached: at 20
        // pixels a frame the finger travels at most 3000.
        for (int moves = 0; moves < 150 && hand_.alive(); ++moves) {
            const double dx = g.x - touch.x, dy = g.y - touch.y, len = std::hypot(dx, dy);
            if (len < 1) break;
            // The last step is cut to what is left, so the finger does not swing past the goal: 50
            // pixels at speed 20 go as 20, 20 and 10.
            const double stepLen = std::min(speed, len);
            touch = {touch.x + dx / len * stepLen, touch.y + dy / len * stepLen};
            send("move " + at(touch));
            frames(1);
            // After every sixth move the goal is worked out again from a fresh dump, because the
            // held node and the target may both have moved.
            if (moves % 6 == 5) {
                hand_.look();
                g = goal(now(), touch);
            }
        }
        interrupt();
        for (int i = 0; i < rubs && hand_.alive(); ++i) {
            // True for the first rub as well, so even a single rub starts with a look and a new
            // aim.
            if (i % 6 == 0) {
                hand_.look();
                if (done && done(now())) break;
                g = goal(now(), touch);
            }
            // Shifts one pixel left and right in turn, so that the finger keeps moving while it
            // stays on the goal.
            touch = {g.x + (i % 2 ? 1 : -1), g.y};
            send("move " + at(touch));
            frames(1);
        }
    }
    const bool cancel = dice_.chance(0.08);
    if (cancel) ++actions_["cancel"];
    // Reached however the loops ended, so the finger never stays down into the next step.
    send((cancel ? "cancel " : "up ") + at(touch));
    frames(1);
    hand_.look();
}

// What else a child does while one finger is busy: a second finger, the back key, a trip
// to the background.
void Chooser::interrupt() {
    // Runs once per goal, with the first finger still down. In 88% of the calls nothing happens;
    // 8% bring a second finger, 2% the back key and 2% the background.
    const double r = dice_.uniform();
    if (r < 0.08) {
        ++actions_["second finger"];
        const Point p = anywhere();
        // The trailing 1 is the touch number, which keeps this finger apart from the one the
        // stroke is moving.
        send("down " + at(p) + " 1");
        frames(1 + dice_.below(10));
        send((dice_.chance(0.5) ? "up " : "cancel ") + at(near(p, 20)) + " 1");
        frames(1);
    } else if (r < 0.10) {
        ++actions_["back"];
        send("key back");
        frames(1);
    } else if (r < 0.12) {
        ++actions_["background"];
        send("background");
        // Goes through away() so that the time is booked as paused and not held against the game
        // as input off.
        hand_.away(dice_.between(0.1, 2.0));
        send("foreground");
        frames(1);
    }
}

// A finger put down and kept there, as a child resting a hand on the screen.
void Chooser::hold() {
    ++actions_["hold"];
    const Point p = anywhere();
    send("down " + at(p));
    frames(1);
    // Watches during the hold, so the checks on input and progress go on while the finger rests.
    hand_.waitAndWatch(dice_.between(0.5, 4.0));
    send("up " + at(p));
    frames(1);
    hand_.look();
}

// Where the finger must be for `grip` (a held node) to sit on `target`.
Chooser::Aim Chooser::gripOnto(const std::string& grip, const std::string& target) {
    // The names are captured by value, as the aim is called long after this function has returned.
    return [grip, target](const Sight& s, Point touch) {
        const Seen* goal = s.find(target);
        if (!goal) return touch;
        const Seen* held = s.find(grip);
        if (!held || held->w <= 0) return Point{goal->cx(), goal->cy()};
        // Keeps the offset between the finger and the held node. With the target's centre at
        // 400,300, the node's at 220,180 and the finger at 200,200, the offset is 20,-20 and the
        // finger must go to 380,320.
        return Point{goal->cx() - (held->cx() - touch.x), goal->cy() - (held->cy() - touch.y)};
    };
}

// Chooses the grip at each look, since the tool may show up only once the finger is down. A tip
// with some width is what must reach the target, otherwise the tool itself. With no active tool
// the aim is where the finger already is, so the stroke stays put.
Chooser::Aim Chooser::toolOnto(const std::string& target) {
    return [target](const Sight& s, Point touch) {
        const bool tip = s.find("toolTip") && s.find("toolTip")->w > 0;
        if (!s.toolActive()) return touch;
        return gripOnto(tip ? "toolTip" : "tool", target)(s, touch);
    };
}

// --- the right next touch for what the screen shows

void Chooser::rightStep(const Sight& s) {
    ++actions_["right"];
    // Nothing is touched while input is off or a transition runs. The layers are asked about
    // before the treatment, so an open one wins when both hold.
    if (!s.input() || s.inTransition()) return hand_.waitAndWatch(dice_.between(0.2, 0.8));
    if (s.hasLayer("BallonPop")) return popPink(s);
    if (s.hasLayer("Paint_Popup")) return paintOrCut(s);
    if (s.hasLayer("Banded_Popup")) return chooseBandage(s);
    if (s.inTreatment()) return treat(s);
    if (s.scene() == "LevelScreen") {
        // below(4) gives 0 to 3, so the legs are 1 to 4.
        const std::string leg = "legs[" + std::to_string(1 + dice_.below(4)) + "]";
        if (const Seen* l = s.reachable(leg)) tap(inside(*l));
        return hand_.waitAndWatch(dice_.between(0.5, 2.5));
    }
    if (const Seen* play = s.reachable("playButton")) tap(inside(*play));
    hand_.waitAndWatch(dice_.between(0.3, 1.5));
}

// Does one piece of the treatment per call and relies on later steps to go on from the new sight.
// The order matters: a reachable next button is taken before any more work on the stage.
void Chooser::treat(const Sight& s) {
    if (!s.zoomedIn()) return washOrDry(s);
    if (const Seen* next = s.reachable("nextButton")) return tap(inside(*next));
    const int stage = s.stage();
    if (stage == 7) return carryOrXray(s);
    // The thumb for a stage sits one index further on: stage 3 uses panelThumbs[4]. If it is out
    // of reach, thumb 0 is tapped and a later step tries again.
    const Seen* thumb = s.reachable("panelThumbs[" + std::to_string(stage + 1) + "]");
    if (!thumb) {
        if (const Seen* page = s.reachable("panelThumbs[0]")) tap(inside(*page));
        return hand_.waitAndWatch(0.3);
    }
    ++actions_["tool"];
    std::vector<Aim> goals;
    // Stage 3 visits three germs with 8 rubs each; the other stages rub one target for up to 100
    // frames. Either way the stroke ends once a look shows no active tool.
    for (const char* t : stage == 3 ? std::vector<const char*>{"germ1", "germ2", "germ3"}
                                    : std::vector<const char*>{"target"}) {
        goals.push_back(toolOnto(t));
    }
    stroke(inside(*thumb), goals, dice_.between(20, 70), stage == 3 ? 8 : 100,
           [](const Sight& now) { return !now.toolActive(); });
}

void Chooser::washOrDry(const Sight& s) {
    const bool washing = s.washing();
    const Seen* item = s.reachable(washing ? "shower" : "napkin");
    if (!item) {
        if (const Seen* next = s.reachable("nextButton")) return tap(inside(*next));
        return hand_.waitAndWatch(0.4);
    }
    ++actions_[washing ? "shower" : "napkin"];
    std::vector<Aim> goals;
    for (int i = 0; i < 35; ++i) {
        const std::string drop = "drops[" + std::to_string(i) + "]";
        const Seen* d = s.find(drop);
        // Washing goes for the drops whose opacity is not 255 and drying for those at 255: when
        // washing, a drop at 0 is kept and one at 255 skipped, and when drying the other way
        // round.
        if (!d || (d->opacity == 255) != !washing || !s.onScreen(d->cx(), d->cy())) continue;
        // Takes about half the drops, so one stroke seldom finishes the job. With none chosen the
        // stroke just touches the item and lifts.
        if (dice_.chance(0.5)) goals.push_back(gripOnto(washing ? "collider" : "napkin", drop));
    }
    stroke(inside(*item), goals, dice_.between(25, 90), 1);
}

void Chooser::carryOrXray(const Sight& s) {
    for (const char* item : {"monster1", "monster2", "katoPiece1", "katoPiece2"}) {
        const Seen* it = s.reachable(item);
        // Opacity 254 is read as a piece that has arrived. The same value ends the stroke below,
        // so the next step moves on to the next piece in the list.
        if (!it || it->opacity == 254) continue;
        ++actions_["carry"];
        stroke(inside(*it), {gripOnto(item, "plate")}, dice_.between(6, 14), 2,
               [item](const Sight& now) {
                   const Seen* carried = now.find(item);
                   return carried && carried->opacity == 254;
               });
        return hand_.waitAndWatch(0.6);
    }
    ++actions_["xray"];
    if (const Seen* picture = s.reachable("tool")) return tap(inside(*picture));
    // Index 8 follows the rule in treat(), stage 7 plus one.
    if (const Seen* thumb = s.reachable("panelThumbs[8]")) tap(inside(*thumb));
    hand_.waitAndWatch(0.3);
}

void Chooser::chooseBandage(const Sight& s) {
    const auto thumbs = s.reachableWith("bandageThumbs[");
    // The list must not be empty here, as below(0) gives 0 and would index past its end. The names
    // come from this same sight, so find() meets them again.
    if (!thumbs.empty()) tap(inside(*s.find(thumbs[size_t(dice_.below(int(thumbs.size())))])));
    hand_.waitAndWatch(dice_.between(0.2, 1.0));
}

void Chooser::paintOrCut(const Sight& s) {
    const Seen* picture = s.reachable("colorPato");
    const Seen* scissors = s.reachable("toolButtons[3]");
    if (!picture || !scissors) return hand_.waitAndWatch(0.5);
    if (dice_.chance(0.5)) {
        ++actions_["paint"];
        const auto pencils = s.reachableWith("pencils[");
        if (!pencils.empty()) {
            tap(inside(*s.find(pencils[size_t(dice_.below(int(pencils.size())))])));
        }
        std::vector<Aim> goals;
        // All four points are picked before the finger goes down. The picture pointer is still
        // good after the pencil tap has looked again, because takeOneStep holds on to this sight.
        for (int i = 0; i < 4; ++i) goals.push_back(still(inside(*picture)));
        return stroke(inside(*picture), goals, dice_.between(5, 30), 0);
    }
    ++actions_["cut"];
    // Aims 30 pixels above the top edge of the picture and at most 10 to either side of its
    // middle.
    const Point cut{picture->cx() + dice_.between(-10, 10), picture->y - 30};
    stroke(inside(*scissors), {still(cut)}, dice_.between(10, 30), 3);
    hand_.waitAndWatch(2.0);
}

// A pink balloon is one with an even tag that has not burst (scale 0).
void Chooser::popPink(const Sight& s) {
    ++actions_["balloon"];
    // From five pops on there is no more aiming, just a tap anywhere and a longer wait.
    if (s.pops() >= 5) {
        tap(anywhere());
        return hand_.waitAndWatch(2.5);
    }
    for (const Seen& b : s.balloons()) {
        if (b.tag % 2 != 0 || b.sx == 0 || !s.onScreen(b.cx(), b.cy() - b.h * 0.2)) continue;
        // Leaves out balloons with their centre in the bottom 20 pixels: on a 1024 high screen,
        // anything below 1004.
        if (b.cy() > o_.height - 20) continue;
        return tap({b.cx(), b.cy() - b.h * 0.2});  // it rises a little before the touch lands
    }
    hand_.waitAndWatch(0.25);
}

// --- a touch aimed at something on the screen, not always the right thing

void Chooser::aimedStep(const Sight& s) {
    ++actions_["aimed"];
    std::vector<std::string> names;
    for (const char* name : kTouchables) {
        if (s.reachable(name)) names.push_back(name);
    }
    for (const char* name : kWayOut) {
        // The dice are thrown only for a button that is reachable, so what the sight shows also
        // shifts the later draws.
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
    ++actions_["drag"];
    // One drag in five goes to a random point even when places are in sight. The others use
    // toolOnto, so they leave the finger where it is unless a tool is active.
    Aim goal = places.empty() || dice_.chance(0.2)
                   ? still(anywhere())
                   : toolOnto(places[size_t(dice_.below(int(places.size())))]);
    stroke(inside(from), {goal}, dice_.between(8, 80), dice_.below(40));
}

// --- a wild child: anything, anywhere

void Chooser::wildStep(const Sight& s) {
    ++actions_["wild"];
    const double r = dice_.uniform();
    // The bounds add up. Taps take 30%, short drags 15%, long drags 12%, two fingers 12%,
    // cancelled touches 7%, quick taps 6%, trips 4%, holds 2% and the back key 3%; the last 9%
    // only wait.
    if (r < 0.30) return tap(anywhere());
    if (r < 0.45) return drag(anywhere(), dice_.between(0.03, 0.25), 80);
    // A reach of 2000 is more than the default screen, so many of these ends are clamped to an
    // edge.
    if (r < 0.57) return drag(anywhere(), dice_.between(0.5, 2.5), 2000);
    if (r < 0.69) return twoFingers();
    if (r < 0.76) return cancelled();
    if (r < 0.82) return quickTaps();
    if (r < 0.86) return trip();
    if (r < 0.88) return hold();
    if (r < 0.91) return backKey(s);
    hand_.waitAndWatch(dice_.between(0.1, 2.0));
}

void Chooser::drag(Point from, double seconds, double reach) {
    ++actions_["drag"];
    // The whole drag is one command with a single look after it, so unlike a stroke it can't
    // correct its aim on the way.
    send("drag " + at(from) + " " + at(near(from, reach)) + " " + threeDecimals(seconds));
    hand_.look();
}

void Chooser::twoFingers() {
    ++actions_["two fingers"];
    Point a = anywhere(), b = anywhere();
    send("down " + at(a) + " 0");
    frames(1 + dice_.below(3));
    send("down " + at(b) + " 1");
    frames(1);
    // The count is drawn once, before the loop; in the condition it would be thrown again at every
    // pass. A draw of 0 leaves both fingers unmoved.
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
    // The two calls mirror each other, so whichever finger goes first, each is lifted exactly once
    // and at its own point.
    lift(firstUpFirst ? a : b, firstUpFirst ? 0 : 1);
    lift(firstUpFirst ? b : a, firstUpFirst ? 1 : 0);
    hand_.look();
}

void Chooser::cancelled() {
    ++actions_["cancel"];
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
    hand_.look();
}

void Chooser::quickTaps() {
    ++actions_["quick taps"];
    const Point p = anywhere();
    // Sends 2 to 6 taps, each within 10 pixels of one point on either axis, with no frames or
    // looks asked for in between.
    for (int i = 0, n = 2 + dice_.below(5); i < n; ++i) send("tap " + at(near(p, 10)));
    hand_.look();
}

void Chooser::trip() {
    ++actions_["background"];
    send("background");
    hand_.away(dice_.between(0.1, 3.0));
    send("foreground");
    frames(1);
    hand_.look();
}

// Rarer where it throws away a treatment, as a child mostly leaves the key alone.
void Chooser::backKey(const Sight& s) {
    // In a treatment or among the balloons, 70% of these steps become a plain tap, which is then
    // counted as a tap and not as a back key.
    if ((s.inTreatment() || s.hasLayer("BallonPop")) && !dice_.chance(0.3)) return tap(anywhere());
    ++actions_["back"];
    send("key back");
    frames(1);
    hand_.look();
}

}  // namespace monkey
