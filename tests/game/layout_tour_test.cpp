// The scene tree at every phase of the tour, node by node, against the approved layout in
// tests/game/references/layout/: each node's place, scale, turn, opacity, visibility, picture,
// depth, size and tag, the invisible ones included (working points, colliders, emitters). The
// pictures (ScreenshotTour) show what is drawn; this shows where everything stands, so a node
// moved by a pixel, a particle emitter set off its nozzle or a hidden marker left showing is
// seen even where a picture's tolerance or an invisible node would hide it. Numbers agree to
// 0.02, which no compiler's rounding reaches and a layout change of a pixel exceeds. A number
// at its usual value (scale 1, no turn, opaque) is left out, so only a line whose node changes
// such a number reads differently; the comparison tells a missing number from a changed one.
// BOOBOO_UPDATE_REFERENCES=1 writes the layouts as the new references instead of comparing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/LayoutLines.h"
#include "tests/game/PhaseTour.h"

namespace {

using gamerun::Json;

const std::vector<std::string> kWindow = {"--window", "768x1024"};

void compareTour(const std::string& tour, const std::vector<std::string>& lines) {
    layoutlines::compareWithReference("layout/" + tour + ".txt", lines);
}

// Each phase's heading line, then its nodes.
phasetour::Visit collect(std::vector<std::string>& lines) {
    return [&lines](gamerun::GameProcess& game, const std::string& phase) {
        const Json dump = game.dump();
        lines.push_back("== " + phase);
        layoutlines::flatten(gamerun::fieldOf(dump, "root"), lines);
    };
}

TEST(LayoutTour, Menus) {
    std::vector<std::string> lines;
    phasetour::menus(kWindow, collect(lines));
    compareTour("menus", lines);
}

class LayoutTourFinger : public ::testing::TestWithParam<int> {};

TEST_P(LayoutTourFinger, EveryPhase) {
    std::vector<std::string> lines;
    phasetour::finger(GetParam(), kWindow, collect(lines));
    compareTour("finger" + std::to_string(GetParam()), lines);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, LayoutTourFinger, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

}  // namespace
