// Cached world transforms: whatever input of a node changes, everything below it sees its new
// place in the world, exactly as a tree that never cached anything computes it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "engine/core/Engine.h"
#include "engine/nodes/Node.h"
#include "tests/support/FreshRuntime.h"

using namespace engine;

namespace {

// top -> middle -> leaf, and a spare branch under top to move nodes into.
struct Tree {
    // The Tree holds its own reference to each node, so a node taken from its parent stays alive
    // and can still be asked for its place or added elsewhere.
    std::shared_ptr<Node> top = make({5, 7}, 10);
    std::shared_ptr<Node> middle = make({20, 30}, -15);
    std::shared_ptr<Node> leaf = make({3, 4}, 30);
    std::shared_ptr<Node> spare = make({100, 50}, 90);

    Tree() {
        top->addChild(middle);
        middle->addChild(leaf);
        top->addChild(spare);
    }
    // Size, anchor, position, rotation and scale all get values that are not neutral, and the
    // scale is uneven, because the test demands that each change moves the leaf.
    static std::shared_ptr<Node> make(Vec2 position, float rotation) {
        auto node = Node::create();
        node->setContentSize({40, 20});
        node->setAnchorPoint({0.25f, 0.75f});
        node->setPosition(position);
        node->setRotation(rotation);
        node->setScale(1.5f, 0.5f);
        return node;
    }
};

// The name ends up in the test's name, so it has to be unique and made of letters, digits or
// underscores. The function runs on two separate trees and must touch only the one it is given.
struct Change {
    const char* name;
    std::function<void(Tree&)> apply;
};

const Change kChanges[] = {
    {"TopPosition", [](Tree& t) { t.top->setPosition(-40, 12); }},
    {"MiddlePosition", [](Tree& t) { t.middle->setPosition(60, -8); }},
    {"MiddleAnchor",
     [](Tree& t) {
         t.middle->setAnchorPoint({1, 0});
     }},
    {"MiddleContentSize",
     [](Tree& t) {
         t.middle->setContentSize({90, 15});
     }},
    {"MiddleScale", [](Tree& t) { t.middle->setScale(3); }},
    {"MiddleScaleX", [](Tree& t) { t.middle->setScaleX(-1); }},
    {"MiddleScaleY", [](Tree& t) { t.middle->setScaleY(2); }},
    {"MiddleRotation", [](Tree& t) { t.middle->setRotation(135); }},
    {"TopRotation", [](Tree& t) { t.top->setRotation(-60); }},
    {"LeafPosition", [](Tree& t) { t.leaf->setPosition(9, 9); }},
    {"MiddleMovedToAnotherParent",
     [](Tree& t) {
         t.top->removeChild(t.middle.get());
         t.spare->addChild(t.middle);
     }},
    {"MiddleTakenOutOfTheTree", [](Tree& t) { t.top->removeChild(t.middle.get()); }},
    {"TopDestroyed", [](Tree& t) { t.top.reset(); }},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Change; a failure then shows the name of the parameter.
void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class WorldTransformTest : public testsupport::FreshRuntime,
                           public ::testing::WithParamInterface<Change> {};

// The tolerance is absolute and per coordinate, leaving room for float rounding.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

TEST_P(WorldTransformTest, AChangeAboveReachesTheLeafBothWays) {
    const Vec2 local{6, 2}, world{50, 60};
    Tree cached;
    // Both conversions run before the change so that anything a node caches is filled from the old
    // state. Without them nothing could be stale, and the comparison below would prove nothing.
    Vec2 before = cached.leaf->convertToWorldSpace(local);
    cached.leaf->convertToNodeSpace(world);
    GetParam().apply(cached);

    // This tree is changed before its first conversion, so it has no earlier result to reuse and
    // can supply the expected values.
    Tree fresh;
    GetParam().apply(fresh);
    Vec2 expected = fresh.leaf->convertToWorldSpace(local);

    // A change that left the point where it was would let a stale result pass, so such an entry
    // fails here.
    EXPECT_FALSE(expected == before) << "the change should move the leaf";
    expectNear(cached.leaf->convertToWorldSpace(local), expected);
    expectNear(cached.leaf->convertToNodeSpace(world), fresh.leaf->convertToNodeSpace(world));
}

INSTANTIATE_TEST_SUITE_P(Inputs, WorldTransformTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
