// The process-wide runtime: one reset gives every part its defaults, and the director's
// statistics display reports once a second of the engine clock.
#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {
namespace {

// Each part is first moved off its default (sink, asset root, texture cache, globals provider,
// running scene), so the checks after the reset can tell a real reset from a part that was never
// touched.
TEST(Runtime, ResetGivesEveryPartItsDefaults) {
    std::vector<std::string> lines;
    events().setSink([&](const std::string& line) { lines.push_back(line); });
    assets().setRoot("/nowhere");
    // Holding this pointer keeps the old texture alive across the reset, so a new texture cannot
    // land at the same address and the comparison below is meaningful.
    std::shared_ptr<Texture> cached = textures().get("no-such-picture.png");
    setGlobalsProvider([] { return MemberList{{"flag", true}}; });
    engine().director().runWithScene(Scene::create());
    Engine* before = &engine();

    resetRuntime();

    EXPECT_NE(&engine(), before);
    EXPECT_EQ(engine().director().runningScene(), nullptr);
    EXPECT_EQ(assets().root(), BOOBOO_DEFAULT_ASSET_DIR);
    EXPECT_NE(textures().get("no-such-picture.png"), cached) << "the cache starts empty";
    EXPECT_TRUE(automationGlobals().empty());
    // Earlier steps may have logged through the sink, so the check compares counts instead of
    // expecting an empty list.
    size_t seen = lines.size();
    testing::internal::CaptureStdout();
    log("after the reset");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[0.000] log: after the reset\n");
    EXPECT_EQ(lines.size(), seen) << "the old sink is gone";
}

TEST(Runtime, StatisticsDisplayLogsOnceASecondWhileOn) {
    resetRuntime();
    std::vector<std::string> lines;
    events().setSink([&](const std::string& line) { lines.push_back(line); });
    NullRenderer renderer;
    engine().setRenderer(&renderer);
    // Fifty of these frames make one second of engine time, each one stepped before it is drawn.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            engine().stepFrame(1.0 / 50);
            engine().drawFrame();
        }
    };
    frames(100);
    EXPECT_TRUE(lines.empty()) << "off by default";

    engine().director().setDisplayStats(true);
    // 49 frames are 0.98 s, still short of a second; the next one completes it and brings the
    // first report.
    frames(49);
    EXPECT_TRUE(lines.empty());
    frames(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stats: 50.0 fps, 0 draw calls, 0 quads"), std::string::npos)
        << lines[0];
    frames(50);
    EXPECT_EQ(lines.size(), 2u);

    // A frame drawn before the first step took no time: no second has passed.
    resetRuntime();
    lines.clear();
    events().setSink([&](const std::string& line) { lines.push_back(line); });
    engine().setRenderer(&renderer);
    engine().director().setDisplayStats(true);
    engine().drawFrame();
    EXPECT_TRUE(lines.empty());
    // The sink and the renderer refer to locals of this test, so they are dropped before those go
    // out of scope.
    resetRuntime();
}

}  // namespace
}  // namespace engine
