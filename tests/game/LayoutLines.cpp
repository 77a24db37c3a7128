/*
 * Turns a dumped node tree into text lines and checks them against a stored reference. flatten
 * hands the root to flattenUnder, which recurses and appends to the caller's vector.
 * compareWithReference takes such lines, pairs them with the file's by position and lets agree
 * judge each pair. Nothing is kept between calls.
 */
#include "tests/game/LayoutLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace layoutlines {

namespace {

using gamerun::Json;

// The numbers of a node and the value each takes by default, which is left out of the line.
struct Field {
    const char* key;
    double usual;
};
// A NAN default marks a number that is written whatever its value, since a comparison with NaN is
// false.
const Field kNumbers[] = {{"x", NAN},       {"y", NAN}, {"sx", 1},  {"sy", 1},  {"rot", 0},
                          {"opacity", 255}, {"z", 0},   {"w", NAN}, {"h", NAN}, {"tag", -1}};

void flattenUnder(const Json& node, const std::string& parent, size_t index, bool withText,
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
        // Half of the last printed digit: a scale of 1.004 would print as 1.00 and is left out,
        // while 1.006 is written as 1.01.
        if (std::fabs(v - f.usual) < 0.005) continue;  // (NaN: never usual)
        char text[48];
        std::snprintf(text, sizeof text, "%.2f", v);
        // Two decimals guarantee a point, so trimming zeros cannot eat into the whole part: 100.00
        // becomes 100, 1.50 becomes 1.5. A tiny negative prints as -0.00 and ends as 0, so its
        // sign makes no difference.
        std::string number = text;
        while (number.back() == '0') number.pop_back();
        if (number.back() == '.') number.pop_back();
        if (number == "-0") number = "0";
        line += " " + std::string(f.key) + "=" + number;
    }
    if (withText && !node["text"].isNull()) line += " text=\"" + node["text"].string() + "\"";
    // Added before the recursion, so a parent's line precedes its children's.
    out.push_back(line);
    const Json& children = node["children"];
    for (size_t i = 0; i < children.size(); ++i) flattenUnder(children[i], path, i, withText, out);
}

}  // namespace

void flatten(const Json& node, std::vector<std::string>& out, bool withText) {
    flattenUnder(node, "", 0, withText, out);
}

bool agree(const std::string& a, const std::string& b) {
    std::istringstream wa(a), wb(b);
    std::string x, y;
    while (true) {
        const bool more = static_cast<bool>(wa >> x), moreB = static_cast<bool>(wb >> y);
        // Both lines must run out of words together; a number left out of just one of them is a
        // mismatch.
        if (!more || !moreB) return more == moreB;
        if (x == y) continue;
        const auto eq = x.find('=');
        if (eq == std::string::npos || x.substr(0, eq) != y.substr(0, eq)) return false;
        if (std::fabs(std::atof(x.c_str() + eq + 1) - std::atof(y.c_str() + eq + 1)) > 0.02)
            return false;
    }
}

void compareWithReference(const std::string& relative, const std::vector<std::string>& lines) {
    const std::string path = std::string(BOOBOO_REFERENCES) + "/" + relative;
    // Being set is enough, whatever the value; the old file is overwritten and nothing is
    // compared.
    if (std::getenv("BOOBOO_UPDATE_REFERENCES")) {
        std::ofstream out(path);
        for (const auto& l : lines) out << l << "\n";
        ASSERT_TRUE(out.good()) << "cannot write " << path;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in.good()) << "no reference " << path;
    std::vector<std::string> expected;
    for (std::string l; std::getline(in, l);) expected.push_back(l);
    int reported = 0;
    // The longer list sets the count, so surplus lines on either side are paired with "(nothing)".
    const size_t n = std::max(expected.size(), lines.size());
    for (size_t i = 0; i < n && reported < 10; ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < lines.size() ? lines[i] : "(nothing)";
        if (!agree(want, got)) {
            ADD_FAILURE() << relative << " line " << i + 1 << "\n  approved: " << want
                          << "\n  now:      " << got;
            ++reported;
        }
    }
    EXPECT_EQ(lines.size(), expected.size()) << relative << ": lines added or gone";
}

}  // namespace layoutlines
