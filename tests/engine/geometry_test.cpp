// Points, rectangles and transforms: lengths and distances, which edges a box holds and meets,
// composition in the right order, the inverse (and what a flat transform gives), and the box a
// turned rectangle lands in.
#include "engine/math/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

::testing::AssertionResult sameTransform(const Transform& t, const Transform& expected) {
    const float got[] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
    const float want[] = {expected.a, expected.b, expected.c, expected.d, expected.tx, expected.ty};
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(got[i] - want[i]) > 1e-5f) {
            return ::testing::AssertionFailure()
                   << "component " << i << ": got " << got[i] << ", expected " << want[i];
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Geometry, LengthsAndDistancesAreEuclidean) {
    struct Case {
        Vec2 a, b;
        float distance;
    } cases[] = {
        {{0, 0}, {3, 4}, 5},  {{3, 4}, {0, 0}, 5},   {{-1, 2}, {2, -2}, 5},     {{5, 5}, {5, 5}, 0},
        {{1, 0}, {-1, 0}, 2}, {{0, -6}, {8, 0}, 10}, {{2.5f, 1}, {2.5f, 4}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.a.distance(c.b), c.distance) << c.a.x << "," << c.a.y;
        EXPECT_FLOAT_EQ((c.b - c.a).length(), c.distance);
    }
    EXPECT_EQ(Vec2(1, 2) + Vec2(10, 20), Vec2(11, 22));
    EXPECT_EQ(Vec2(1, 2) - Vec2(10, 20), Vec2(-9, -18));
    EXPECT_EQ(Vec2(1, -2) * 3, Vec2(3, -6));
}

TEST(Geometry, ABoxHoldsAndMeetsAlongEachOfItsEdges) {
    const Rect r{10, 20, 30, 40};  // x 10..40, y 20..60
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxY(), 60);
    struct Point {
        Vec2 p;
        bool inside;
    } points[] = {
        {{10, 30}, true},     {{40, 30}, true},     {{20, 20}, true},
        {{20, 60}, true},     {{9.9f, 30}, false},  {{40.1f, 30}, false},
        {{20, 19.9f}, false}, {{20, 60.1f}, false}, {{25, 40}, true},
    };
    for (const Point& c : points) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    struct Other {
        Rect o;
        bool meets;
    } others[] = {
        {{0, 0, 10, 20}, true},    // touches the bottom-left corner
        {{40, 60, 5, 5}, true},    // touches the top-right corner
        {{0, 30, 9, 5}, false},    // left of it
        {{41, 30, 5, 5}, false},   // right of it
        {{20, 0, 5, 19}, false},   // below it
        {{20, 61, 5, 5}, false},   // above it
        {{15, 25, 5, 5}, true},    // inside it
        {{0, 0, 100, 100}, true},  // around it
        {{20, 30, 0, 5}, false},   // no width
        {{20, 30, 5, 0}, false},   // no height
        {{20, 30, -5, 5}, false},  // a negative width holds nothing either
    };
    for (const Other& c : others) {
        EXPECT_EQ(r.intersectsRect(c.o), c.meets) << c.o.minX() << "," << c.o.minY();
        EXPECT_EQ(c.o.intersectsRect(r), c.meets) << "the other way round";
    }
    EXPECT_FALSE(Rect(0, 0, 10, 0).containsPoint({5, 0}));
    EXPECT_FALSE(Rect(0, 0, 0, 10).containsPoint({0, 5}));
}

TEST(Geometry, TransformsComposeRightToLeftAndUndo) {
    const Transform move = Transform::translation(10, -5);
    const Transform shear{1, 0.5f, 0.25f, 1, 0, 0};
    const Transform scale{2, 0, 0, 3, 0, 0};
    const Transform turn{0, 1, -1, 0, 7, 2};  // a quarter turn, then moved
    // move * scale: scaled first, then moved.
    EXPECT_EQ((move * scale).apply({1, 1}), Vec2(12, -2));
    EXPECT_EQ((scale * move).apply({1, 1}), Vec2(22, -12));
    for (const Transform& t : {move, shear, scale, turn, turn * shear * scale, shear * move}) {
        for (Vec2 p : {Vec2{0, 0}, Vec2{3, -2}, Vec2{-7.5f, 11}}) {
            const Vec2 there = t.apply(p);
            const Vec2 back = t.inverse().apply(there);
            EXPECT_NEAR(back.x, p.x, 1e-4f);
            EXPECT_NEAR(back.y, p.y, 1e-4f);
            // The composition applies its right side first.
            const Vec2 both = (t * shear).apply(p);
            const Vec2 oneThenOther = t.apply(shear.apply(p));
            EXPECT_NEAR(both.x, oneThenOther.x, 1e-4f);
            EXPECT_NEAR(both.y, oneThenOther.y, 1e-4f);
        }
        EXPECT_TRUE(sameTransform(t * t.inverse(), Transform::identity()));
        EXPECT_TRUE(sameTransform(t.inverse() * t, Transform::identity()));
    }
    EXPECT_TRUE(sameTransform(turn.inverse(), {0, -1, 1, 0, -2, 7}));
    // A transform that flattens everything onto a line (a scale of 0) has no inverse: every
    // point goes to the origin, so nothing can be hit through it.
    for (const Transform& flat :
         {Transform{0, 0, 0, 0, 5, 5}, Transform{1, 2, 2, 4, 3, 3}, Transform{0, 0, 0, 1, 0, 0}}) {
        EXPECT_TRUE(sameTransform(flat.inverse(), {0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(flat.inverse().apply({12, -3}), Vec2(0, 0));
    }
}

TEST(Geometry, ATransformedRectangleLandsInTheBoxOfItsCorners) {
    const Rect r{1, 2, 4, 6};  // x 1..5, y 2..8
    struct Case {
        const char* what;
        Transform t;
        Rect box;
    } cases[] = {
        {"identity", Transform::identity(), {1, 2, 4, 6}},
        {"moved", Transform::translation(-3, 10), {-2, 12, 4, 6}},
        {"scaled", {2, 0, 0, 0.5f, 0, 0}, {2, 1, 8, 3}},
        {"mirrored in x", {-1, 0, 0, 1, 0, 0}, {-5, 2, 4, 6}},
        {"mirrored in y", {1, 0, 0, -1, 0, 0}, {1, -8, 4, 6}},
        {"a quarter turn", {0, 1, -1, 0, 0, 0}, {-8, 1, 6, 4}},
        {"a half turn, moved", {-1, 0, 0, -1, 10, 10}, {5, 2, 4, 6}},
        {"sheared", {1, 0, 1, 1, 0, 0}, {3, 2, 10, 6}},
    };
    for (const Case& c : cases) {
        const Rect got = c.t.applyToRect(r);
        EXPECT_NEAR(got.minX(), c.box.minX(), 1e-5f) << c.what;
        EXPECT_NEAR(got.minY(), c.box.minY(), 1e-5f) << c.what;
        EXPECT_NEAR(got.size.width, c.box.size.width, 1e-5f) << c.what;
        EXPECT_NEAR(got.size.height, c.box.size.height, 1e-5f) << c.what;
    }
    // An eighth of a turn: the box grows to hold the corners.
    const float h = std::sqrt(0.5f);
    const Rect diamond = Transform{h, h, -h, h, 0, 0}.applyToRect({0, 0, 2, 2});
    EXPECT_NEAR(diamond.minX(), -2 * h, 1e-5f);
    EXPECT_NEAR(diamond.maxX(), 2 * h, 1e-5f);
    EXPECT_NEAR(diamond.minY(), 0, 1e-5f);
    EXPECT_NEAR(diamond.maxY(), 4 * h, 1e-5f);
}

}  // namespace
}  // namespace engine
