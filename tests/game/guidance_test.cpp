// The guidance without words, checked in every stage of every finger at each moment it changes:
// the thumb of the next tool pulses and no other, the hint shows the held tool's picture while a
// tool is held and is turned away otherwise, the panel's pointing hand shows where a page must be
// turned, and the monsters' and kato pieces' hands point while there is something to carry.
// The bot lets go of every tool and every carried item once before finishing with it, and plays
// the carrying in both orders, since the hands follow which item came back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::Json;

double prop(const Json& dump, const std::string& node, const char* key) {
    return fieldOf(gamerun::nodeIn(dump, node), key).number();
}

std::string thumb(int i) {
    return "panelThumbs[" + std::to_string(i) + "]";
}

// The thumbs (1 to 13) that run an action: the pulse is the only one a thumb runs at rest.
std::set<int> pulsing(const Json& dump) {
    std::set<int> out;
    for (int i = 1; i <= 13; ++i) {
        if (prop(dump, thumb(i), "actions") > 0) out.insert(i);
    }
    return out;
}

struct Hands {
    double panel, monsters, kato;
};

void expectHands(const Json& dump, Hands h) {
    EXPECT_EQ(prop(dump, "panelHand", "sx"), h.panel) << "the panel's hand";
    for (const char* name : {"monsterHand1", "monsterHand2"})
        EXPECT_EQ(prop(dump, name, "sx"), h.monsters) << name;
    for (const char* name : {"katoHand1", "katoHand2"})
        EXPECT_EQ(prop(dump, name, "sx"), h.kato) << name;
}

void expectHint(const Json& dump, bool shown, int picture) {
    EXPECT_EQ(prop(dump, "hint", "rot"), shown ? 0 : 180)
        << "the hint turned " << (shown ? "in" : "away");
    EXPECT_EQ(fieldOf(gamerun::nodeIn(dump, "hint"), "texture").string(),
              "imgHint_" + std::to_string(picture) + ".png");
}

struct Order {
    int finger;
    bool secondFirst;
};

class GuidanceTest : public ::testing::TestWithParam<Order> {};

TEST_P(GuidanceTest, EveryStageShowsWhatComesNextAndNothingElse) {
    const Order order = GetParam();
    // Only finger 1 pulses the first thumb when page one opens, and the last when its stage comes.
    const bool pulsesEnds = order.finger == 1;
    treatmentbot::TreatmentBot bot(order.finger);
    bot.guidanceMoments = true;
    bot.secondFirst = order.secondFirst;
    std::vector<std::string> seen;
    bot.onMoment = [&](const std::string& moment) {
        const Json dump = bot.game().dump();
        const Json& root = fieldOf(dump, "root");
        SCOPED_TRACE(moment);
        seen.push_back(moment);
        const auto dash = moment.find('-');
        const std::string head = moment.substr(0, dash);
        const std::string tail = dash == std::string::npos ? "" : moment.substr(dash + 1);
        if (moment == "monsters" || head == "monster1" || head == "monster2") {
            expectHands(dump, {0, 1, 0});
            EXPECT_EQ(pulsing(dump), std::set<int>{});
        } else if (moment == "kato") {
            expectHands(dump, {0, 0, 1});
        } else if (head == "katoPiece1" || head == "katoPiece2") {
            // Piece 1 coming back points at both pieces again; piece 2 does not.
            expectHands(dump, {0, 0, head == "katoPiece1" ? 1.0 : 0.0});
            EXPECT_EQ(pulsing(dump), std::set<int>{});
        } else if (head.rfind("stage", 0) == 0) {
            const int s = std::stoi(head.substr(5));
            const bool turnsPage = s == 4 || s == 8 || s == 10;
            if (tail == "begun") {
                expectHint(dump, false, s == 0 ? 0 : s - 1);
                expectHands(dump, {turnsPage ? 1.0 : 0.0, 0, 0});
                std::set<int> next = {s + 1};
                if (turnsPage || (s == 0 && !pulsesEnds) || (s == 12 && !pulsesEnds)) next = {};
                EXPECT_EQ(pulsing(dump), next);
            } else if (tail == "") {
                expectHands(dump, {0, 0, 0});
                if (turnsPage) {
                    EXPECT_EQ(pulsing(dump), std::set<int>{s + 1}) << "the turned page";
                }
            } else if (tail == "tool") {
                expectHint(dump, true, s);
                expectHands(dump, {0, 0, 0});
                EXPECT_EQ(pulsing(dump), std::set<int>{});
                EXPECT_EQ(prop(dump, thumb(s + 1), "opacity"), 0) << "the taken tool's thumb";
            } else if (tail == "released") {
                expectHint(dump, false, s);
                expectHands(dump, {0, 0, 0});
                EXPECT_EQ(pulsing(dump), std::set<int>{s + 1}) << "the thumb asks again";
                EXPECT_EQ(prop(dump, thumb(s + 1), "opacity"), 255);
                EXPECT_EQ(gamerun::findNode(root, "tool"), nullptr) << "the tool flew back";
            }
        }
    };
    const treatmentbot::Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;
    EXPECT_TRUE(m.paintPopupOpened);
    // Every moment was reached: none of the checks above can pass by not being run.
    std::set<std::string> missing;
    for (int s = 0; s <= 12; ++s) {
        for (const char* tail : {"-begun", "", "-tool", "-released"}) {
            const std::string t = tail;
            if (s == 7 && (t == "-tool" || t == "-released")) continue;  // the x-ray is tapped
            missing.insert("stage" + std::to_string(s) + tail);
        }
    }
    for (const char* name : {"monsters", "monster1-returned", "monster2-returned", "kato",
                             "katoPiece1-returned", "katoPiece2-returned"})
        missing.insert(name);
    for (const std::string& s : seen) missing.erase(s);
    EXPECT_TRUE(missing.empty()) << "moments never reached: " << testing::PrintToString(missing);
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFingerBothOrders, GuidanceTest,
                         ::testing::Values(Order{1, false}, Order{2, false}, Order{3, false},
                                           Order{4, false}, Order{1, true}, Order{2, true},
                                           Order{3, true}, Order{4, true}),
                         [](const auto& info) {
                             return "Finger" + std::to_string(info.param.finger) +
                                    (info.param.secondFirst ? "SecondFirst" : "FirstFirst");
                         });

}  // namespace
