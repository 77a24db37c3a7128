// Carrying the monsters and the kato pieces to the plate, frame by frame, for every finger: the
// plate slides in under the carried item and back out when it is let go short of the plate, the
// item goes back to its place, and a delivered item glides off the plate and bursts into stars
// while the plate waits and goes back, each in the times and at the places of the finger's design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::Json;
using treatmentbot::ScreenBox;

constexpr double kFrame = 1.0 / 60;
// The plate's place while nothing is carried, and where a delivered item glides off to, in the
// finger picture's space.
constexpr double kParkedX = 1413, kPlateY = 645, kDeliveredX = 1213;

// The design's values for each finger: where the plate stops under a carried item, how long a
// delivered monster takes to glide off, how long the plate waits and then takes to go back, and
// where each kind's burst of stars stands in the layer.
struct FingerCarry {
    double plateInX;
    double monsterGlide, monsterPlateDelay, monsterPlateReturn;
    double monsterBurst[2];
    double katoPlateDelay, katoPlateReturn;
    double katoBurst[2];
    bool recentres;  // the finger moves to (252, 238) at scale 1 with the last kato piece
};
const FingerCarry kFingers[] = {
    {813, 0, 0.3, 0.2, {603, 753}, 0.3, 0.2, {536, 510}, false},
    {813, 0.2, 0.3, 0, {603, 753}, 0.3, 0.2, {536, 510}, false},
    {563, 0.2, 0.3, 0, {330, 615}, 0.3, 0.2, {366, 387}, true},
    {313, 0, 0, 0, {330, 615}, 0, 0.2, {366, 387}, true},
};

std::string point(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", std::round(x), std::round(y));
    return text;
}

double prop(const Json& dump, const std::string& node, const char* key) {
    return fieldOf(gamerun::nodeIn(dump, node), key).number();
}

int member(const Json& dump, const char* key) {
    return static_cast<int>(fieldOf(gamerun::treatmentMembers(dump), key).number());
}

int frames(double seconds) {
    return static_cast<int>(std::lround(seconds / kFrame));
}

// Where a move begun in frame `start` (an action takes its first step in the frame after the
// one it is run in) over n frames is in frame k; one of no length is there at once.
double along(double from, double to, int start, int n, int k) {
    if (k < 1 || k < start) return from;
    if (n == 0 || k >= start + n) return to;
    return from + (to - from) * (k - start) / n;
}

struct Carry {
    gamerun::GameProcess& game;
    std::vector<Json> seen;  // the dumps of the frames watched, the first one first
    double x = 0, y = 0;     // the touch

    const Json& frame() {
        game.send("frames 1");
        seen.push_back(game.dump());
        return seen.back();
    }
    // Takes `item` from a point of its box that `other`'s box (while it is still to be carried)
    // does not cover; the dumps start with the frame the touch came in.
    void take(const std::string& item, const std::string& other) {
        const Json now = game.dump();
        const ScreenBox box = treatmentbot::screenBox(now, item);
        const ScreenBox o = treatmentbot::screenBox(now, other);
        const bool otherThere = prop(now, other, "opacity") == 255;
        x = box.cx();
        y = box.cy();
        for (double fy = 0.5; fy < 1; fy += 0.1) {
            for (double fx : {0.5, 0.3, 0.7, 0.2, 0.8}) {
                const double px = box.x + fx * box.w, py = box.y + fy * box.h;
                if (otherThere && o.contains(px, py)) continue;
                x = px;
                y = py;
                fy = 2;
                break;
            }
        }
        seen.clear();
        game.send("down " + point(x, y));
        frame();
    }
    // Moves the touch 10 pixels at a time towards the plate until `item` is delivered; the dumps
    // start with the frame it was.
    bool deliver(const std::string& item) {
        for (int moves = 0; moves < 150; ++moves) {
            const ScreenBox plate = treatmentbot::screenBox(seen.back(), "plate");
            const double dx = plate.cx() - x, dy = plate.cy() - y, len = std::hypot(dx, dy);
            const double step = std::min(10.0, len);
            if (len >= 1) x += dx / len * step, y += dy / len * step;
            game.send("move " + point(x, y));
            const Json& now = frame();
            if (prop(now, item, "opacity") == 254) {
                seen = {now};
                return true;
            }
        }
        return false;
    }
    void lift() { game.send("up " + point(x, y)); }
    void watch(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    double at(size_t k, const std::string& node, const char* key) const {
        return prop(seen.at(k), node, key);
    }
};

}  // namespace

class CarryTest : public ::testing::TestWithParam<int> {};

TEST_P(CarryTest, ThePlateAndTheItemMoveInTheFingersTimes) {
    const int finger = GetParam();
    const FingerCarry& f = kFingers[finger - 1];
    treatmentbot::TreatmentBot bot(finger);
    bot.guidanceMoments = true;
    bot.stopAt = "monsters";
    const treatmentbot::Measured m = bot.playToPaintPopup();
    ASSERT_TRUE(m.failures.empty()) << m.failures.front();
    ASSERT_EQ(m.stoppedAt, "monsters");
    gamerun::GameProcess& game = bot.game();
    Carry c{game, {}};
    struct Item {
        const char* name;
        const char* other;
        const char* picked;
        int number;
    };
    const Item items[] = {{"monster1", "monster2", "_monsterPicked", 1},
                          {"monster2", "monster1", "_monsterPicked", 2},
                          {"katoPiece1", "katoPiece2", "_katoPicked", 1},
                          {"katoPiece2", "katoPiece1", "_katoPicked", 2}};
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        const bool monster = item.picked == std::string("_monsterPicked");
        const std::string name = item.name;
        // Taken, it is raised above the finger and the plate slides in under it in 0.2 s.
        c.take(name, item.other);
        const double homeX = c.at(0, name, "x"), homeY = c.at(0, name, "y");
        c.watch(13);
        for (size_t k = 0; k < c.seen.size(); ++k) {
            EXPECT_NEAR(c.at(k, "plate", "x"), along(kParkedX, f.plateInX, 0, 12, int(k)), 0.01)
                << "the plate sliding in, frame " << k;
        }
        EXPECT_EQ(member(c.seen[0], item.picked), item.number);
        EXPECT_EQ(c.at(0, name, "z"), 30);
        // Let go short of the plate: the item goes back to its place in 0.2 s and the plate goes
        // back out as long; at the end the item lies as it did, the hands point again (a kato
        // piece's base shows again; only piece 1 brings the hands back), and input is back at
        // 0.5 s.
        game.send("move " + point(c.x + 10, c.y));
        game.send("up " + point(c.x + 10, c.y));
        c.seen.clear();
        c.watch(31);
        const double letGoX = c.at(0, name, "x"), letGoY = c.at(0, name, "y");
        const std::string hand = monster ? "monsterHand1" : "katoHand1";
        const std::string base = item.number == 1 ? "katoBase1" : "katoBase2";
        for (size_t k = 0; k < c.seen.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k) + " after the release");
            EXPECT_NEAR(c.at(k, "plate", "x"), along(f.plateInX, kParkedX, 0, 12, int(k)), 0.01);
            EXPECT_NEAR(c.at(k, name, "x"), along(letGoX, homeX, 0, 12, int(k)), 0.01);
            EXPECT_NEAR(c.at(k, name, "y"), along(letGoY, homeY, 0, 12, int(k)), 0.01);
            const bool back = k >= 12;
            EXPECT_EQ(member(c.seen[k], item.picked), back ? 0 : item.number);
            EXPECT_EQ(c.at(k, name, "z"), back ? (monster ? -1 : 3) : 30);
            EXPECT_EQ(c.at(k, hand, "sx"), back && (monster || item.number == 1) ? 1 : 0);
            if (!monster) {
                EXPECT_EQ(fieldOf(gamerun::nodeIn(c.seen[k], base), "visible").boolean(), back);
            }
            EXPECT_EQ(fieldOf(c.seen[k], "input").boolean(), k >= 30);
        }
        // Taken again and brought onto the plate: it is delivered there, glides off to (1213,
        // 645) and bursts into stars at the end of the glide, where it may be taken no more; the
        // plate waits, then goes back; input is off for 0.5 s.
        c.take(name, item.other);
        c.watch(13);  // the plate is in its place
        ASSERT_TRUE(c.deliver(name));
        const size_t heard = game.output().size();
        c.lift();
        c.watch(31);
        const double t0 = fieldOf(c.seen[0], "time").number();
        const int glide = monster ? frames(f.monsterGlide) : 0;
        const int delay = frames(monster ? f.monsterPlateDelay : f.katoPlateDelay);
        const int back = frames(monster ? f.monsterPlateReturn : f.katoPlateReturn);
        const int done = std::max(1, glide);
        for (size_t k = 0; k < c.seen.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k) + " after the delivery");
            EXPECT_NEAR(c.at(k, name, "x"), along(f.plateInX, kDeliveredX, 0, glide, int(k)), 0.01);
            EXPECT_EQ(c.at(k, name, "y"), kPlateY);
            EXPECT_EQ(c.at(k, name, "opacity"), 254);
            EXPECT_NEAR(c.at(k, "plate", "x"), along(f.plateInX, kParkedX, delay, back, int(k)),
                        0.01);
            EXPECT_EQ(member(c.seen[k], item.picked), int(k) >= done ? 0 : item.number);
            EXPECT_EQ(fieldOf(c.seen[k], "input").boolean(), k >= 30);
        }
        std::vector<double> bursts;
        for (size_t i = heard; i < game.output().size(); ++i) {
            const std::string& line = game.output()[i];
            if (line.find("sound: particle 1.mp3") != std::string::npos)
                bursts.push_back(std::atof(line.c_str() + 1));
        }
        ASSERT_EQ(bursts.size(), 1u) << "one burst";
        EXPECT_NEAR(bursts[0], t0 + done * kFrame, 6e-4) << "the burst ends the glide";
        const double* burstAt = monster ? f.monsterBurst : f.katoBurst;
        EXPECT_EQ(treatmentbot::newestBurst(c.seen.back(), finger),
                  (std::vector<double>{burstAt[0], burstAt[1]}));
    }
    // With the second kato piece the x-ray's thumb asks to be taken, and the fingers that were
    // zoomed elsewhere come back to (252, 238) at scale 1 in 0.2 s.
    const double fromX = c.at(0, "finger", "x"), fromY = c.at(0, "finger", "y");
    EXPECT_GT(c.at(0, "panelThumbs[8]", "actions"), 0) << "the x-ray's thumb pulses";
    EXPECT_EQ(member(c.seen[0], "phase"), 40);
    for (size_t k = 0; k < c.seen.size(); ++k) {
        EXPECT_NEAR(c.at(k, "finger", "x"), f.recentres ? along(fromX, 252, 0, 12, int(k)) : fromX,
                    0.01)
            << "frame " << k;
        EXPECT_NEAR(c.at(k, "finger", "y"), f.recentres ? along(fromY, 238, 0, 12, int(k)) : fromY,
                    0.01)
            << "frame " << k;
    }
    if (f.recentres) {
        EXPECT_EQ(c.at(12, "finger", "sx"), 1);
    }
    EXPECT_EQ(game.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, CarryTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });
