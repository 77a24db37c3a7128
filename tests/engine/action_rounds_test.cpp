// How the composite actions share out a frame's time between their rounds, on the virtual
// clock: a round of no length runs at once, even when the time before it used the whole frame;
// a round with a length waits for the next frame; a repeat of no rounds does nothing at all.
// Each case records the frame of every call its action makes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Node.h"
#include "tests/support/FreshRuntime.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;
// A delay that uses exactly the whole of three frames, leaving no time over in the third
// (within the clock's allowance of a millionth of a second, never past it).
const float kThreeFrames = static_cast<float>(3 * kDt + 5e-7);
const float kTwoFrames = static_cast<float>(2 * kDt + 5e-7);

struct Case {
    const char* rule;
    std::function<ActionPtr(const std::function<ActionPtr()>& call)> make;
    std::vector<uint64_t> callFrames;
};

const Case kCases[] = {
    {"instants repeated after a delay all run in the frame the delay ends",
     [](const auto& call) {
         return Sequence::create(DelayTime::create(kThreeFrames),
                                 Repeat::create(Sequence::create(call(), call()), 3));
     },
     {3, 3, 3, 3, 3, 3}},
    {"a spawn of instants repeated after a delay runs in that frame too",
     [](const auto& call) {
         return Sequence::create(DelayTime::create(kThreeFrames),
                                 Repeat::create(Spawn::create(call(), call()), 2));
     },
     {3, 3, 3, 3}},
    {"a repeat of repeats of instants has no length either",
     [](const auto& call) {
         return Sequence::create(DelayTime::create(kThreeFrames),
                                 Repeat::create(Repeat::create(call(), 2), 3));
     },
     {3, 3, 3, 3, 3, 3}},
    {"rounds with a length each take their own frames",
     [](const auto& call) {
         return Repeat::create(Sequence::create(DelayTime::create(kTwoFrames), call()), 3);
     },
     {2, 4, 6}},
    {"a spawn ends with its longest part, and its repeat starts over after it",
     [](const auto& call) {
         return Repeat::create(Spawn::create(DelayTime::create(kTwoFrames),
                                             Sequence::create(DelayTime::create(kDt / 2), call())),
                               2);
     },
     {1, 3}},
    {"a repeat of no rounds does nothing",
     [](const auto& call) { return Repeat::create(call(), 0); },
     {}},
    {"nor does one of fewer than none",
     [](const auto& call) { return Repeat::create(call(), -2); },
     {}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.rule;
}

class ActionRounds : public testsupport::FreshRuntime,
                     public ::testing::WithParamInterface<Case> {};

TEST_P(ActionRounds, CallsFallInTheirFrames) {
    const Case& c = GetParam();
    auto scene = Scene::create();
    engine::engine().director().runWithScene(scene);
    auto node = Node::create();
    scene->addChild(node);
    std::vector<uint64_t> frames;
    node->runAction(c.make([&frames] {
        return CallFunc::create([&frames] { frames.push_back(engine::engine().frame()); });
    }));
    for (int i = 0; i < 12; ++i) engine::engine().stepFrame(kDt);
    EXPECT_EQ(frames, c.callFrames) << c.rule;
    EXPECT_EQ(node->numberOfRunningActions(), 0) << c.rule << ": the action ended";
}

INSTANTIATE_TEST_SUITE_P(Composites, ActionRounds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
