// The washing's end, the drying's end and the next button, frame by frame for every finger: the
// shower head goes back to its place and down out of sight in 0.1 s, its loop stops and the
// stars burst, and the napkin comes home a second later in 0.2 s; the last wipe sends the napkin
// off in 0.1 s with a burst, and on the fingers whose design says so the next button pulses once
// more; the next button zooms in on the finger, shows the germs and page 1 of the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::Json;

constexpr int kDrops = 35;
// In the layer (portrait): the shower head's place, the napkin's before the washing and its home
// after, the burst of both ends.
constexpr double kShower[] = {380, 944}, kNapkinStart[] = {918, 150}, kNapkinHome[] = {618, 150};
constexpr double kWashBurst[] = {428, 272};
// Where the next button puts each finger, and whether its drying's end pulses the button again.
struct FingerWash {
    double zoomIn[2];
    bool pulsesAgain;
};
const FingerWash kFingers[] = {
    {{252, 238}, false}, {{252, 108}, true}, {{502, 108}, true}, {{752, 308}, true}};

double prop(const Json& dump, const std::string& node, const char* key) {
    return fieldOf(gamerun::nodeIn(dump, node), key).number();
}

bool shown(const Json& dump, const std::string& node) {
    return fieldOf(gamerun::nodeIn(dump, node), "visible").boolean();
}

int wetDrops(const Json& dump) {
    int n = 0;
    for (int i = 0; i < kDrops; ++i) {
        n += prop(dump, "drops[" + std::to_string(i) + "]", "opacity") == 255 ? 1 : 0;
    }
    return n;
}

// Where a move begun in frame 0 after `wait` frames, over n frames, is in frame k.
double along(double from, double to, int wait, int n, int k) {
    if (k <= wait) return from;
    if (k >= wait + n) return to;
    return from + (to - from) * (k - wait) / n;
}

// The event lines of the frame of `dump` from line `from` on that contain `text`.
int linesInFrame(const gamerun::GameProcess& game, size_t from, const Json& dump,
                 const std::string& text) {
    const double t = fieldOf(dump, "time").number();
    int n = 0;
    for (size_t i = from; i < game.output().size(); ++i) {
        const std::string& line = game.output()[i];
        if (line.empty() || line[0] != '[' || line.find(text) == std::string::npos) continue;
        n += std::abs(std::atof(line.c_str() + 1) - t) < 6e-4 ? 1 : 0;
    }
    return n;
}

// Calls `check` with the dump of each of the frames 0 to `last` from now, frame 0 the current one.
template <class Check>
void eachFrame(gamerun::GameProcess& game, int last, const char* after, Check check) {
    for (int k = 0; k <= last; ++k) {
        if (k > 0) game.send("frames 1");
        const Json d = game.dump();
        SCOPED_TRACE("frame " + std::to_string(k) + " after " + after);
        check(k, d);
    }
}

class WashingTest : public ::testing::TestWithParam<int> {};

TEST_P(WashingTest, TheEndsOfWashingAndDryingAndTheNextButton) {
    const int finger = GetParam();
    const FingerWash& f = kFingers[finger - 1];
    treatmentbot::TreatmentBot bot(finger);
    std::vector<std::string> seen;
    bot.onMoment = [&](const std::string& moment) {
        gamerun::GameProcess& game = bot.game();
        const size_t lines = game.output().size() > 8 ? game.output().size() - 8 : 0;
        if (moment == "washed") {
            seen.push_back(moment);
            eachFrame(game, 73, "the washing", [&](int k, const Json& d) {
                EXPECT_EQ(prop(d, "shower", "tag"), 0);
                EXPECT_EQ(prop(d, "shower", "x"), kShower[0]);
                EXPECT_NEAR(prop(d, "shower", "y"), along(kShower[1], kShower[1] + 500, 0, 6, k),
                            0.01);
                EXPECT_NEAR(prop(d, "napkin", "x"),
                            along(kNapkinStart[0], kNapkinHome[0], 60, 12, k), 0.01);
                EXPECT_EQ(prop(d, "napkin", "y"), kNapkinStart[1]);
                EXPECT_EQ(gamerun::findNode(fieldOf(d, "root"), "collider"), nullptr);
                EXPECT_FALSE(shown(d, "dust"));
                EXPECT_EQ(wetDrops(d), kDrops);
                if (k > 0) return;
                EXPECT_EQ(linesInFrame(game, lines, d, "sound-stop: "), 1) << "the loop stops";
                EXPECT_EQ(linesInFrame(game, lines, d, "sound: particle 1.mp3"), 1);
                EXPECT_EQ(treatmentbot::newestBurst(d, finger),
                          (std::vector<double>{kWashBurst[0], kWashBurst[1]}));
            });
        } else if (moment == "dried") {
            seen.push_back(moment);
            eachFrame(game, 7, "the drying", [&](int k, const Json& d) {
                EXPECT_EQ(prop(d, "napkin", "tag"), 0);
                EXPECT_NEAR(prop(d, "napkin", "x"),
                            along(kNapkinHome[0], kNapkinHome[0] + 500, 0, 6, k), 0.01);
                EXPECT_EQ(prop(d, "napkin", "y"), kNapkinHome[1]);
                EXPECT_EQ(gamerun::findNode(fieldOf(d, "root"), "collider"), nullptr);
                EXPECT_EQ(wetDrops(d), 0);
                EXPECT_GT(prop(d, "nextButton", "sx"), 0.85);
                EXPECT_EQ(prop(d, "nextButton", "actions"), f.pulsesAgain ? 2 : 1);
                if (k > 0) return;
                EXPECT_EQ(linesInFrame(game, lines, d, "sound: particle 1.mp3"), 1);
                EXPECT_EQ(treatmentbot::newestBurst(d, finger),
                          (std::vector<double>{kWashBurst[0], kWashBurst[1]}));
            });
        } else if (moment == "next") {
            seen.push_back(moment);
            const Json d = game.dump();
            EXPECT_EQ(prop(d, "finger", "x"), f.zoomIn[0]);
            EXPECT_EQ(prop(d, "finger", "y"), f.zoomIn[1]);
            EXPECT_EQ(prop(d, "finger", "sx"), 1);
            EXPECT_EQ(prop(d, "nextButton", "x"), 100000) << "parked away";
            EXPECT_EQ(prop(d, "napkin", "x"), kNapkinHome[0] + 500);
            EXPECT_EQ(wetDrops(d), 0);
            for (const char* germ : {"germ1", "germ2", "germ3"})
                EXPECT_TRUE(shown(d, germ)) << germ;
            for (int i = 0; i <= 13; ++i) {
                const std::string thumb = "panelThumbs[" + std::to_string(i) + "]";
                // The page button and page 1's four thumbs grow to 1 in 0.1 s; the pulse of
                // finger 1's first thumb keeps it near 1.
                if (i <= 4) {
                    EXPECT_GT(prop(d, thumb, "sx"), 0.85) << thumb;
                } else {
                    EXPECT_EQ(prop(d, thumb, "sx"), 0) << thumb;
                }
            }
        }
    };
    bot.washingEnds = true;
    bot.stopAt = "stage0";
    const treatmentbot::Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(seen, (std::vector<std::string>{"washed", "dried", "next"}));
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, WashingTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

}  // namespace
