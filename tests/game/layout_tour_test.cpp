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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/PhaseTour.h"

namespace {

using gamerun::Json;

const std::vector<std::string> kWindow = {"--window", "768x1024"};
// The numbers of a node and the value each takes by default, which is left out of the line.
struct Field {
    const char* key;
    double usual;
};
const Field kNumbers[] = {{"x", NAN},       {"y", NAN}, {"sx", 1},  {"sy", 1},  {"rot", 0},
                          {"opacity", 255}, {"z", 0},   {"w", NAN}, {"h", NAN}, {"tag", -1}};

std::string referencePath(const std::string& tour) {
    return std::string(BOOBOO_REFERENCES) + "/layout/" + tour + ".txt";
}

// One line a node: its path of names (a nameless node by its class and place among its
// siblings), then its fields; numbers to two decimals, those at their usual value left out.
void flatten(const Json& node, const std::string& parent, size_t index,
             std::vector<std::string>& out) {
    const std::string name = node["name"].string();
    const std::string path =
        parent + "/" + (name.empty() ? node["class"].string() + "#" + std::to_string(index) : name);
    std::string line = path + " " + node["class"].string() + " " +
                       (node["texture"].isNull() ? "-" : node["texture"].string()) + " " +
                       (node["visible"].boolean() ? "shown" : "hidden") +
                       (node["flipX"].boolean() ? " flipped" : "");
    for (const Field& f : kNumbers) {
        const double v = node[f.key].number();
        if (std::fabs(v - f.usual) < 0.005) continue;  // (NaN: never usual)
        char text[48];
        std::snprintf(text, sizeof text, "%.2f", v);
        std::string number = text;
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
        if (number == "-0") number = "0";
        line += " " + std::string(f.key) + "=" + number;
    }
    out.push_back(line);
    const Json& children = node["children"];
    for (size_t i = 0; i < children.size(); ++i) flatten(children[i], path, i, out);
}

// Two lines agree when their words do, numbers to within 0.02 (two decimals, rounded).
bool agree(const std::string& a, const std::string& b) {
    std::istringstream wa(a), wb(b);
    std::string x, y;
    while (true) {
        const bool more = static_cast<bool>(wa >> x), moreB = static_cast<bool>(wb >> y);
        if (!more || !moreB) return more == moreB;
        if (x == y) continue;
        const auto eq = x.find('=');
        if (eq == std::string::npos || x.substr(0, eq) != y.substr(0, eq)) return false;
        if (std::fabs(std::atof(x.c_str() + eq + 1) - std::atof(y.c_str() + eq + 1)) > 0.02)
            return false;
    }
}

void compareTour(const std::string& tour, const std::vector<std::string>& lines) {
    const std::string path = referencePath(tour);
    if (std::getenv("BOOBOO_UPDATE_REFERENCES")) {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no reference layout " << path;
    std::vector<std::string> expected;
    for (std::string l; std::getline(in, l);) expected.push_back(l);
    int reported = 0;
    const size_t n = std::max(expected.size(), lines.size());
    for (size_t i = 0; i < n && reported < 10; ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < lines.size() ? lines[i] : "(nothing)";
        if (!agree(want, got)) {
            ADD_FAILURE() << tour << " line " << i + 1 << "\n  approved: " << want
                          << "\n  now:      " << got;
            ++reported;
        }
    }
    EXPECT_EQ(lines.size(), expected.size()) << tour << ": nodes added or gone";
}

// Each phase's heading line, then its nodes.
phasetour::Visit collect(std::vector<std::string>& lines) {
    return [&lines](gamerun::GameProcess& game, const std::string& phase) {
        const Json dump = game.dump();
        lines.push_back("== " + phase);
        flatten(gamerun::fieldOf(dump, "root"), "", 0, lines);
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
