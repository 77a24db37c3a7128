/*
 * Finds nodes by name through one depth-first walk, and layers by class through a plain scan, in a
 * parsed dump. Results point into the tree passed in, so they last only as long as it does. The
 * checked lookups record a non-fatal failure and hand back the shared null value, so the caller
 * runs on.
 */
#include "tests/support/DumpAccess.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Visits the tree depth first in draw order until `visit` returns true; the node it stopped at.
template <class Visit>
const Json* walk(const Json& node, const Visit& visit) {
    if (visit(node)) return &node;
    for (const Json& child : node["children"].items()) {
        if (const Json* stopped = walk(child, visit)) return stopped;
    }
    return nullptr;
}

}  // namespace

const Json* findNode(const Json& tree, std::string_view name) {
    return walk(tree, [name](const Json& node) { return node["name"].string() == name; });
}

std::vector<const Json*> nodesNamed(const Json& tree, std::string_view name) {
    std::vector<const Json*> found;
    walk(tree, [&](const Json& node) {
        if (node["name"].string() == name) found.push_back(&node);
        // Never stopping makes the walk cover the whole tree, so nodes nested under a match are
        // collected too.
        return false;
    });
    return found;
}

const Json& nodeIn(const Json& dump, std::string_view name) {
    const Json* found = findNode(dump["root"], name);
    EXPECT_NE(found, nullptr) << "no node named " << name;
    return found ? *found : nullJson();
}

const Json& fieldOf(const Json& object, std::string_view key) {
    const Json* found = object.member(key);
    EXPECT_NE(found, nullptr) << "no field " << key;
    return found ? *found : nullJson();
}

ScreenBox screenBoxOf(const Json& node) {
    const Json& s = fieldOf(node, "screen");
    // A missing box has already failed the test in fieldOf, so its size is not reported as well;
    // the reads below then give zeros.
    if (!s.isNull()) {
        EXPECT_EQ(s.size(), 4u) << "a screen box is x, y, w, h";
    }
    return {s[0].number(), s[1].number(), s[2].number(), s[3].number()};
}

const Json* findLayer(const Json& dump, std::string_view cls) {
    for (const Json& layer : dump["layers"].items()) {
        if (layer["class"].string() == cls) return &layer;
    }
    return nullptr;
}

}  // namespace testsupport
