// Reading a dump's scene tree and fields in tests. A test that needs a node or a field asks
// with nodeIn and fieldOf, which fail the running test when it is missing, so that a renamed or
// vanished node can never read as a plausible 0 or -1. A test or bot that legitimately asks
// "is it there?" says so with findNode or findLayer, which give a pointer that may be null.
//
//     EXPECT_EQ(fieldOf(nodeIn(dump, "legs[2]"), "opacity").number(), 255);
//     if (const Json* tool = findNode(dump["root"], "tool")) ...
#pragma once

#include <string_view>
#include <vector>

#include "tests/support/Json.h"

namespace testsupport {

// The first node named `name` in a node tree, depth first in draw order; null if none.
const Json* findNode(const Json& tree, std::string_view name);
// Every node named `name` in a node tree, depth first in draw order.
std::vector<const Json*> nodesNamed(const Json& tree, std::string_view name);
// The node named `name` in a dump's tree (as findNode); when there is none, a failure of the
// running test and a null value, so that a missing node fails the test instead of crashing it.
const Json& nodeIn(const Json& dump, std::string_view name);
// The value under `key` of a dump object (a node, a layer's members); when there is none, a
// failure of the running test and a null value, so a renamed or missing field cannot read as 0.
const Json& fieldOf(const Json& object, std::string_view key);
// A node's box on screen in window pixels, origin at the top left (its "screen" field).
struct ScreenBox {
    double x = 0, y = 0, w = 0, h = 0;
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
    bool contains(double px, double py) const {
        return px >= x && px <= x + w && py >= y && py <= y + h;
    }
};
// The screen box of a dump node; a node without one fails the running test.
ScreenBox screenBoxOf(const Json& node);
// The dump's entry of the game layer of class `cls` in "layers"; null if none.
const Json* findLayer(const Json& dump, std::string_view cls);

}  // namespace testsupport
