/*
 * Plays one finger's treatment by reading dumps of the game and sending touches worked out from
 * the boxes found in them. Each decision reads the last dump, so a look has to follow any command
 * whose effect matters. The current touch point is kept between steps, because tools hang at an
 * offset from the finger and the next move is computed from both. Play runs from washing and
 * drying through the numbered stages to the painting popup, gathering measurements and failures on
 * the way. Named moments are announced to a callback and can end the play early.
 */
#include "tests/game/TreatmentBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace treatmentbot {

using gamerun::Json;

namespace {

// Indexed by the finger number itself, 1 to 4; entry 0 only fills the place before them.
const char* const kClassOf[] = {"PlayArea", "PlayArea", "Fingure_2", "Fingure_3", "Fingure_4"};

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", x, y);
    return text;
}

// A number of the node `name` that the bot needs: a missing node or field fails the test.
int numberOf(const Json& dump, const std::string& name, const char* key) {
    return static_cast<int>(gamerun::fieldOf(gamerun::nodeIn(dump, name), key).number());
}

int opacityOf(const Json& dump, const std::string& name) {
    return numberOf(dump, name, "opacity");
}

int tagOf(const Json& dump, const std::string& name) {
    return numberOf(dump, name, "tag");
}

// There, with a width: what shows a button or picture that comes and goes.
bool shownWithWidth(const Json& dump, const std::string& name) {
    const Json* node = gamerun::findNode(gamerun::fieldOf(dump, "root"), name);
    return node && gamerun::screenBoxOf(*node).w > 0;
}

// The graded stages and the picture whose opacity they take away.
const std::map<int, std::string> kFadedBy = {
    {1, "injuries[1]"}, {2, "water"}, {6, "iceInjury"}, {8, "sprayInjury"}};

// The time of an event line "[T] ...", or -1 for another line.
double timeOfLine(const std::string& line) {
    if (line.empty() || line[0] != '[') return -1;
    return std::atof(line.c_str() + 1);
}

constexpr int kXrayStage = 7;

// Stages 1, 2 and 6 are aimed by the whole tool's box, the others by the toolTip node.
bool isTipStage(int s) {
    return s != 1 && s != 2 && s != 6;
}

}  // namespace

ScreenBox screenBox(const Json& dump, const std::string& name) {
    return gamerun::screenBoxOf(gamerun::nodeIn(dump, name));
}

// Each match overwrites the one before, so the last Particles child wins. The result is empty when
// there is none, and holds the node's own x and y, not a screen box.
std::vector<double> newestBurst(const Json& dump, int finger) {
    const Json& layer = gamerun::nodeIn(dump, kClassOf[finger]);
    std::vector<double> at;
    for (const Json& child : gamerun::fieldOf(layer, "children").items()) {
        if (gamerun::fieldOf(child, "class").string() == "Particles") {
            at = {gamerun::fieldOf(child, "x").number(), gamerun::fieldOf(child, "y").number()};
        }
    }
    return at;
}

// --- the bot ---

TreatmentBot::TreatmentBot(int finger, std::vector<std::string> extraArgs)
    : finger_(finger), game_(extraArgs) {}

// Adds a stage or marker only when it differs from the last one recorded, so the lists show the
// order of changes and not the number of looks. Outside the treatment scene they are left alone.
const Json& TreatmentBot::look() {
    last_ = game_.dump();
    if (gamerun::findTreatmentMembers(last_)) {
        const int s = stage();
        const int p = marker();
        if (m_.stages.empty() || m_.stages.back() != s) m_.stages.push_back(s);
        if (m_.markers.empty() || m_.markers.back() != p) m_.markers.push_back(p);
    }
    return last_;
}

int TreatmentBot::member(const char* key) const {
    return static_cast<int>(gamerun::fieldOf(gamerun::treatmentMembers(last_), key).number());
}

bool TreatmentBot::inputOn() const {
    return gamerun::fieldOf(last_, "input").boolean();
}

bool TreatmentBot::toolActive() const {
    return gamerun::fieldOf(gamerun::treatmentMembers(last_), "_toolActive").boolean();
}

void TreatmentBot::step(const std::string& command, int frames) {
    game_.send(command);
    // With 0 the command goes out alone, and the caller's own wait moves the game on.
    if (frames > 0) game_.send("frames " + std::to_string(frames));
}

void TreatmentBot::waitSeconds(double s) {
    game_.send("wait " + std::to_string(s));
}

// Looks before the first wait, so a condition that already holds costs no game time. On success
// the last dump is the one that satisfied it.
bool TreatmentBot::waitFor(const std::function<bool()>& done, double timeout) {
    for (double t = 0; t <= timeout; t += 0.1) {
        look();
        if (done()) return true;
        waitSeconds(0.1);
    }
    return false;
}

void TreatmentBot::shot(const std::string& name) {
    if (shotDir.empty()) return;
    game_.send("screenshot " + shotDir + "/finger" + std::to_string(finger_) + "_" + name + ".png");
}

// The callback runs before the stop is recorded, so the moment at which play stops is visited too.
bool TreatmentBot::reached(const std::string& moment) {
    if (onMoment) onMoment(moment);
    if (moment == stopAt) m_.stoppedAt = moment;
    return stopped();
}

void TreatmentBot::fail(const std::string& what) {
    // The stage can be read only while the treatment members are in the dump, and a failure may be
    // reported before the scene opens.
    const bool inScene = gamerun::findTreatmentMembers(last_) != nullptr;
    m_.failures.push_back(what + (inScene ? " (stage " + std::to_string(stage()) + ")" : ""));
}

void TreatmentBot::enterTreatment() {
    waitSeconds(7.2);
    step("tap @playButton", 0);
    waitSeconds(3.0);
    step("tap @legs[" + std::to_string(finger_) + "]", 0);
    waitSeconds(2.2);
    look();
    if (!gamerun::findLayer(last_, kClassOf[finger_])) fail("the treatment scene did not open");
    shot("0_washing");
}

// Each move puts the collider on one dry drop, so the count goes up one drop at a time where
// the drops lie far enough apart.
void TreatmentBot::wash() {
    look();
    const ScreenBox shower = screenBox(last_, "shower");
    touchX_ = shower.cx();
    touchY_ = shower.cy();
    step("down " + point(touchX_, touchY_));
    step("move " + point(touchX_, touchY_));
    look();
    const ScreenBox first = screenBox(last_, "collider");
    // The collider's offset from the finger is measured once and used for every move, which holds
    // as long as the two move together.
    const double dx = first.cx() - touchX_, dy = first.cy() - touchY_;
    for (int moves = 0; moves < 80; ++moves) {
        // A tag other than 10 is taken as the end of the washing; the cap on moves stops a game
        // that never gets there.
        if (tagOf(last_, "shower") != 10) break;
        if (moves == 8 && reached("washing")) return;
        const ScreenBox collider = screenBox(last_, "collider");
        int wet = 0;
        std::vector<ScreenBox> dry;
        for (int i = 0; i < 35; ++i) {
            const std::string name = "drops[" + std::to_string(i) + "]";
            if (opacityOf(last_, name) == 255)
                ++wet;
            else
                dry.push_back(screenBox(last_, name));
        }
        // The dust should lose 8 of opacity for each wet drop: with 3 wet it must stand at 255 -
        // 24 = 231.
        if (opacityOf(last_, "dust") != 255 - 8 * wet) m_.dustRuleHeld = false;
        // 99 is more than the 35 drops there are, so the first dry drop tried always replaces it.
        int best = -1, bestCount = 99;
        for (size_t i = 0; i < dry.size(); ++i) {
            // Tries the collider centred on this dry drop and counts the dry drops it would cover,
            // this one included. The smallest count wins, and the earlier drop on a tie.
            ScreenBox at = collider;
            at.x = dry[i].cx() - at.w / 2;
            at.y = dry[i].cy() - at.h / 2;
            int count = 0;
            for (const auto& d : dry) count += at.contains(d.cx(), d.cy()) ? 1 : 0;
            if (count < bestCount) best = static_cast<int>(i), bestCount = count;
        }
        if (best < 0) break;
        // The finger goes where the collider's centre will land on the drop, so the offset is
        // taken off.
        touchX_ = dry[size_t(best)].cx() - dx;
        touchY_ = dry[size_t(best)].cy() - dy;
        step("move " + point(touchX_, touchY_));
        look();
        if (tagOf(last_, "shower") != 10) {
            // The wet count was taken before this move, and bestCount is what the move was
            // predicted to add; neither is read from the dump that shows the end.
            m_.wettedWhenWashingEnded = wet;
            m_.newlyWettedByLastMove = bestCount;
        }
    }
    if (tagOf(last_, "shower") == 10) fail("the washing did not end");
    if (washingEnds && reached("washed")) return;
    step("up " + point(touchX_, touchY_));
    shot("1_washed");
}

void TreatmentBot::dry() {
    waitSeconds(1.4);  // the napkin slides in a second after the washing
    look();
    const ScreenBox napkin = screenBox(last_, "napkin");
    touchX_ = napkin.cx();
    touchY_ = napkin.cy();
    step("down " + point(touchX_, touchY_));
    for (int moves = 0; moves < 80; ++moves) {
        look();
        const int wipes = member("_wipeCount");
        const bool nextShown = shownWithWidth(last_, "nextButton");
        if (nextShown && wipes < 5) ++m_.nextShownBeforeFifth;
        // Keeps only the first sighting: once a wipe count is stored the value is no longer
        // negative.
        if (nextShown && m_.wipeWhenNextShown < 0) m_.wipeWhenNextShown = wipes;
        if (tagOf(last_, "napkin") != 10) {
            m_.wipesWhenDryingEnded = wipes;
            break;
        }
        // Takes the lowest-numbered drop still at full opacity, one for each move.
        int target = -1;
        for (int i = 0; i < 35 && target < 0; ++i) {
            if (opacityOf(last_, "drops[" + std::to_string(i) + "]") == 255) target = i;
        }
        // With no wet drop left and the tag still 10, the drying has not ended, and the check
        // after the loop reports it.
        if (target < 0) break;
        const ScreenBox drop = screenBox(last_, "drops[" + std::to_string(target) + "]");
        touchX_ = drop.cx();
        touchY_ = drop.cy();
        step("move " + point(touchX_, touchY_));
    }
    if (m_.wipesWhenDryingEnded < 0) fail("the drying did not end");
    if (washingEnds && reached("dried")) return;
    step("up " + point(touchX_, touchY_));
    shot("2_dried");
}

// The result of reached is dropped here; the caller asks stopped() instead.
void TreatmentBot::pressNext() {
    step("tap @nextButton", 0);
    waitSeconds(0.5);
    look();
    shot("3_zoomed_in");
    reached("next");
}

void TreatmentBot::turnPage() {
    step("tap @panelThumbs[0]", 0);
    waitSeconds(0.2);
}

// Plays one stage from waiting for it to lifting the finger. Failures are recorded and not thrown,
// so an early return leaves the caller to decide whether to go on.
void TreatmentBot::playStage(int s) {
    if (!waitFor([&] { return stage() == s && inputOn(); }, 3.0)) {
        fail("stage " + std::to_string(s) + " never came");
        return;
    }
    look();
    if (guidanceMoments && reached("stage" + std::to_string(s) + "-begun")) return;
    if (s == 4 || s == 8 || s == 10) turnPage();
    look();
    if (reached("stage" + std::to_string(s))) return;
    if (s == 7) {
        tapXray();
        return;
    }
    look();
    // Thumb 0 turns the page, so the tool for stage s is thumb s + 1: stage 4 uses panelThumbs[5].
    const ScreenBox thumb = screenBox(last_, "panelThumbs[" + std::to_string(s + 1) + "]");
    touchX_ = thumb.cx();
    touchY_ = thumb.cy();
    // On success the finger stays down, holding the tool for the work that follows; on failure it
    // is lifted so that no touch is left over.
    const auto pick = [&](const std::string& failure) {
        step("down " + point(touchX_, touchY_));
        look();
        if (toolActive()) return true;
        fail(failure);
        step("up " + point(touchX_, touchY_));
        return false;
    };
    if (!pick("the tool was not picked")) return;
    shot("stage" + std::to_string(s) + "_picked");
    if (reached("stage" + std::to_string(s) + "-tool")) return;
    // Lets the tool go and picks it up at the same point, so that the moment after a release can
    // be visited too.
    if (guidanceMoments) {
        step("up " + point(touchX_, touchY_));
        waitSeconds(0.5);  // the tool flies back in 0.2 s and the thumb shows again
        look();
        if (reached("stage" + std::to_string(s) + "-released")) return;
        if (!pick("the tool was not picked again")) return;
    }
    if (kFadedBy.count(s))
        workGradedStage(s);
    else if (s == 3)
        zapGerms();
    else
        dragToolOntoTarget(s);
    if (toolActive()) fail("the stage did not finish");
    // Measured with the finger still down, since the look that saw the stage finish must be the
    // frame the watching starts from.
    if (measureStageEnds) watchStageEnd(s);
    step("up " + point(touchX_, touchY_));
    if (s == 9) chooseBandage();
    if (stopped()) return;
    shot("stage" + std::to_string(s) + "_done");
}

void TreatmentBot::dragToolOntoTarget(int s) {
    const ScreenBox target = screenBox(last_, "target");
    const ScreenBox grip = screenBox(last_, isTipStage(s) ? "toolTip" : "tool");
    // Keeps the grip's offset from the finger: with the finger at 100, the grip at 120 and the
    // target at 300, the finger goes to 280 and the grip lands on 300.
    touchX_ = target.cx() - (grip.cx() - touchX_);
    touchY_ = target.cy() - (grip.cy() - touchY_);
    step("move " + point(touchX_, touchY_));
    look();
}

// The last look was the frame the finishing move was delivered in.
void TreatmentBot::watchStageEnd(int s) {
    StageEnd& end = m_.stageEnds[s];
    const double start = gamerun::fieldOf(last_, "time").number();
    // The finishing frame's own lines are in already: a burst it made counts in frame 0. (Lines
    // give the time to the millisecond.)
    size_t heard = game_.output().size();
    while (heard > 0 && timeOfLine(game_.output()[heard - 1]) > start - 6e-4) --heard;
    // At most 180 frames are watched; a time not seen by then keeps its negative value.
    for (int frame = 0; frame < 180; ++frame) {
        const double after = gamerun::fieldOf(last_, "time").number() - start;
        if (end.inputBackAfter < 0 && inputOn()) end.inputBackAfter = after;
        if (end.stageAfter < 0 && stage() != s) end.stageAfter = after;
        const Json* target = gamerun::findNode(gamerun::fieldOf(last_, "root"), "target");
        // One entry a frame: -1 when the target is not in the scene, 1 when visible, 0 when
        // hidden.
        end.target.push_back(!target ? -1 : gamerun::fieldOf(*target, "visible").boolean() ? 1 : 0);
        const Json* tool = gamerun::findNode(gamerun::fieldOf(last_, "root"), "tool");
        if (tool) {
            end.toolAt.push_back(
                {gamerun::fieldOf(*tool, "x").number(), gamerun::fieldOf(*tool, "y").number()});
            end.toolPicture.push_back(gamerun::fieldOf(*tool, "texture").string());
            end.toolRot.push_back(gamerun::fieldOf(*tool, "rot").number());
        }
        end.nailTipShown.push_back(
            gamerun::fieldOf(gamerun::nodeIn(last_, "nailTip"), "visible").boolean());
        end.bloodShown.push_back(
            gamerun::fieldOf(gamerun::nodeIn(last_, "blood1"), "visible").boolean());
        // Thumb and target places are taken in the first frame only, as fixed points to hold the
        // later tool and burst positions against.
        if (frame == 0) {
            const Json& thumb =
                gamerun::nodeIn(last_, "panelThumbs[" + std::to_string(s + 1) + "]");
            end.thumbAt = {gamerun::fieldOf(thumb, "x").number(),
                           gamerun::fieldOf(thumb, "y").number()};
            if (target) {
                end.targetAt = {gamerun::fieldOf(*target, "x").number(),
                                gamerun::fieldOf(*target, "y").number()};
            }
        }
        // A burst is heard as it starts; it is the layer's newest set of particles.
        for (; heard < game_.output().size(); ++heard) {
            if (game_.output()[heard].find("sound: particle 1.mp3") == std::string::npos) continue;
            end.burstFrames.push_back(static_cast<size_t>(frame));
            // This dump was taken after the frame whose lines are being read, so the newest
            // particles belong to the burst just heard.
            const std::vector<double> at = newestBurst(last_, finger_);
            if (!at.empty()) end.burstsAt.push_back(at);
        }
        // Watched until the tool has gone too, so that its whole way out is seen.
        if (end.inputBackAfter >= 0 && end.stageAfter >= 0 && !tool) return;
        game_.send("frames 1");
        look();
    }
}

// Moves that keep the tool on the target, one pixel to and fro, until the stage finishes.
void TreatmentBot::workGradedStage(int s) {
    dragToolOntoTarget(s);
    const std::string& faded = kFadedBy.at(s);
    // Starts at 1 because the drag onto the target has already sent one move.
    int events = 1;
    m_.fading[s].push_back(opacityOf(last_, faded));
    const double x = touchX_;
    while (toolActive() && events < 300) {
        // Worked from the fixed x, so the finger swings between x + 1 and x and never drifts off
        // the target.
        touchX_ = x + (events % 2 == 1 ? 1 : 0);
        step("move " + point(touchX_, touchY_));
        look();
        ++events;
        m_.fading[s].push_back(opacityOf(last_, faded));
        // The last argument is true on the move that made the tool inactive, the one that finished
        // the stage.
        if (onGradedMove) onGradedMove(s, events, !toolActive());
    }
    m_.passingEvents[s] = events;
}

void TreatmentBot::zapGerms() {
    const ScreenBox tip = screenBox(last_, "toolTip");
    // The tip's offset is measured once, before the first germ, and serves for all three.
    const double dx = tip.cx() - touchX_, dy = tip.cy() - touchY_;
    std::vector<const char*> germs = {"germ1", "germ2", "germ3"};
    if (secondFirst) germs = {"germ3", "germ2", "germ1"};
    for (const char* germ : germs) {
        const ScreenBox g = screenBox(last_, germ);
        touchX_ = g.cx() - dx;
        touchY_ = g.cy() - dy;
        step("move " + point(touchX_, touchY_));
        look();
    }
}

// Takes each item from a point of its box that the other item's box does not cover, and
// carries it towards the plate until it is delivered.
void TreatmentBot::carry(std::vector<std::string> items, const std::string& pickedKey) {
    if (secondFirst) std::swap(items[0], items[1]);
    for (size_t i = 0; i < items.size(); ++i) {
        look();
        // An opacity of 254 is read as delivered, here and in the carrying loop below.
        if (opacityOf(last_, items[i]) == 254) continue;
        const ScreenBox box = screenBox(last_, items[i]);
        const ScreenBox other = screenBox(last_, items[1 - i]);
        bool picked = false;
        // Searches from the middle of the box downwards, trying the centre of each row before its
        // sides.
        for (double fy = 0.5; fy < 1 && !picked; fy += 0.1) {
            for (double fx : {0.5, 0.3, 0.7, 0.2, 0.8}) {
                const double px = box.x + fx * box.w, py = box.y + fy * box.h;
                // The other item blocks a point only while its opacity is 255; once delivered it
                // no longer does.
                if (other.contains(px, py) && opacityOf(last_, items[1 - i]) == 255) continue;
                touchX_ = px;
                touchY_ = py;
                picked = true;
                break;
            }
        }
        step("down " + point(touchX_, touchY_), 15);  // the plate slides in within 0.2 s
        look();
        if (member(pickedKey.c_str()) == 0) {
            fail("could not take " + items[i]);
            step("up " + point(touchX_, touchY_));
            continue;
        }
        // Read after the 15 frames above, when the plate has come to rest; its box is not read
        // again during the carrying.
        const ScreenBox plate = screenBox(last_, "plate");
        if (guidanceMoments) {
            const double fromX = touchX_, fromY = touchY_;
            step("move " + point(touchX_ + 10, touchY_));
            step("up " + point(touchX_ + 10, touchY_));
            // Back in its place in 0.2 s, input held off 0.5 s: a touch on it at 0.3 s takes
            // nothing.
            waitSeconds(0.3);
            step("down " + point(fromX, fromY), 2);
            look();
            if (member(pickedKey.c_str()) != 0) fail(items[i] + " was taken within the hold");
            step("up " + point(fromX, fromY), 0);
            waitSeconds(0.3);
            look();
            if (reached(items[i] + "-returned")) return;
            step("down " + point(fromX, fromY), 15);
            look();
            if (member(pickedKey.c_str()) == 0) {
                fail("could not take " + items[i] + " again");
                step("up " + point(fromX, fromY));
                continue;
            }
        }
        for (int moves = 0; moves < 100 && opacityOf(last_, items[i]) != 254; ++moves) {
            const double ddx = plate.cx() - touchX_, ddy = plate.cy() - touchY_;
            const double len = std::hypot(ddx, ddy);
            // Close enough to the centre; this also keeps the division below from meeting a length
            // of zero.
            if (len < 1) break;
            // Steps of at most 10 pixels with a look after each, so the carrying stops as soon as
            // the item is delivered: 25 pixels go as 10, 10 and 5.
            const double stepLen = std::min(10.0, len);
            touchX_ += ddx / len * stepLen;
            touchY_ += ddy / len * stepLen;
            step("move " + point(touchX_, touchY_));
            look();
        }
        if (opacityOf(last_, items[i]) != 254) fail(items[i] + " never reached the plate");
        step("up " + point(touchX_, touchY_));
        waitSeconds(0.6);
    }
}

void TreatmentBot::tapXray() {
    look();
    step("tap @panelThumbs[8]", 0);
    look();
    if (!shownWithWidth(last_, "tool")) fail("no x-ray picture");
    shot("stage7_picture");
    step("tap @tool", 0);
    // Without measuring, a fixed wait covers the end of the stage; otherwise the watching needs a
    // fresh dump to count its frames from.
    if (!measureStageEnds) {
        waitSeconds(0.8);
        return;
    }
    look();  // the frame of the tap
    watchStageEnd(kXrayStage);
}

void TreatmentBot::chooseBandage() {
    waitSeconds(2.1);  // the chooser listens two seconds after it opens
    look();
    shot("stage9_chooser");
    if (reached("chooser")) return;
    step("tap @bandageThumbs[3]", 0);
    waitSeconds(0.5);
}

Measured TreatmentBot::playUntil(const std::string& moment) {
    stopAt = moment;
    return playToPaintPopup();
}

// Returns whatever has been measured at the point where play stops, so an early stop still gives
// usable results.
Measured TreatmentBot::playToPaintPopup() {
    enterTreatment();
    if (!m_.failures.empty()) return m_;
    wash();
    if (stopped()) return m_;
    dry();
    if (stopped()) return m_;
    pressNext();
    if (stopped()) return m_;
    // The result can be ignored: playStage(0) waits for the same thing and reports it if it never
    // comes.
    waitFor([&] { return stage() == 0 && inputOn(); }, 3.0);
    for (int s = 0; s <= 12 && goingOn(); ++s) {
        playStage(s);
        // The monsters and then the kato pieces are carried between stages 6 and 7, once stage 7
        // has come and takes input.
        if (s == 6 && goingOn()) {
            waitFor([&] { return stage() == 7 && inputOn(); }, 3.0);
            shot("monsters");
            if (guidanceMoments && reached("monsters")) break;
            carry({"monster1", "monster2"}, "_monsterPicked");
            if (stopped()) break;
            shot("kato");
            if (guidanceMoments) {
                look();
                if (reached("kato")) break;
            }
            carry({"katoPiece1", "katoPiece2"}, "_katoPicked");
        }
    }
    if (stopped()) return m_;
    waitSeconds(0.3);
    look();
    // A popup that did not open is reported only through this flag, so callers have to check it.
    m_.paintPopupOpened = gamerun::findLayer(last_, "Paint_Popup") != nullptr;
    shot("stage12_paint_popup");
    if (m_.paintPopupOpened) reached("paint-popup");
    return m_;
}

}  // namespace treatmentbot
