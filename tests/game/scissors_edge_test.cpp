// The painting popup's scissors cut when their box first touches the small square on the
// picture's edge (379..389 × 414..424 of the popup's layer), from whichever side they come:
// brought towards it one unit of the layer a frame, the pair follows the finger untouched up
// to the move before, and the cut starts on the very move whose box meets the square's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/PhaseTour.h"

namespace {

using gamerun::fieldOf;
using gamerun::GameProcess;
using gamerun::Json;

struct Side {
    const char* name;
    double dx, dy;  // the step towards the square, in the layer (y up)
};

const Side kSides[] = {{"Above", 0, -1}, {"Below", 0, 1}, {"Left", 1, 0}, {"Right", -1, 0}};

void PrintTo(const Side& side, std::ostream* os) {
    *os << side.name;
}

class ScissorsEdge : public ::testing::TestWithParam<Side> {};

// Touches are window pixels; these keep the layer's fractions.
std::string at(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f,%.4f", x, y);
    return text;
}

TEST_P(ScissorsEdge, TheCutStartsOnTheMoveThatTouchesTheSquare) {
    const Side side = GetParam();
    GameProcess game(std::vector<std::string>{});
    phasetour::recordedVisitToPainting(game);
    ASSERT_FALSE(HasFailure());
    game.send("wait 2.1");  // touches count from 2.0 s
    game.send("down @toolButtons[3]");
    game.send("frames 1");
    const Json held = game.dump();
    const Json& scissors = gamerun::nodeIn(held, "scissors");
    ASSERT_FALSE(HasFailure()) << "the scissors were not taken";

    // Layer points to window pixels, as the button's box reaches the screen.
    const Json& button = gamerun::nodeIn(held, "toolButtons[3]");
    const Json& box = fieldOf(button, "box");
    const gamerun::ScreenBox screen = gamerun::screenBoxOf(button);
    const double sx = screen.w / box[2].number(), sy = screen.h / box[3].number();
    const double bx = box[0].number() + box[2].number() / 2;
    const double by = box[1].number() + box[3].number() / 2;
    auto toScreen = [&](double x, double y) {
        return at(screen.cx() + (x - bx) * sx, screen.cy() - (y - by) * sy);
    };

    // The pair's box around its position.
    const Json& sbox = fieldOf(scissors, "box");
    const double px = fieldOf(scissors, "x").number(), py = fieldOf(scissors, "y").number();
    const double left = sbox[0].number() - px, right = sbox[0].number() + sbox[2].number() - px;
    const double bottom = sbox[1].number() - py, top = sbox[1].number() + sbox[3].number() - py;

    // Start 5.5 units short of the edge it meets first, centred on the square across the way.
    double x = 384 - (left + right) / 2, y = 419 - (bottom + top) / 2;
    if (side.dy < 0) y = 424 + 5.5 - bottom;
    if (side.dy > 0) y = 414 - 5.5 - top;
    if (side.dx > 0) x = 379 - 5.5 - right;
    if (side.dx < 0) x = 389 + 5.5 - left;

    int cutOnMove = -1;
    for (int move = 0; move <= 9 && cutOnMove < 0; ++move) {
        game.send("move " + toScreen(x + side.dx * move, y + side.dy * move));
        game.send("frames 1");
        const Json now = game.dump();
        const Json* pair = gamerun::findNode(fieldOf(now, "root"), "scissors");
        ASSERT_NE(pair, nullptr) << "move " << move;
        if (fieldOf(*pair, "actions").number() > 0) {
            cutOnMove = move;
            EXPECT_NEAR(fieldOf(*pair, "x").number(), 445, 0.01);  // the cut's own start
            EXPECT_NEAR(fieldOf(*pair, "y").number(), 243, 0.01);
        } else {
            EXPECT_NEAR(fieldOf(*pair, "x").number(), x + side.dx * move, 0.01) << move;
            EXPECT_NEAR(fieldOf(*pair, "y").number(), y + side.dy * move, 0.01) << move;
        }
    }
    EXPECT_EQ(cutOnMove, 6) << "from " << side.name;
    EXPECT_EQ(game.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EverySide, ScissorsEdge, ::testing::ValuesIn(kSides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
