// What the engine draws while one scene gives way to another: a fade shows the old scene
// darkening over the first half and the new one brightening over the second, a slide brings
// the new scene in from one window width to the left over the old one, a direct change shows
// the new scene at once. Each scene draws one patch of its own colour; the renderer keeps what
// it was sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"
#include "tests/engine/RecordingRenderer.h"
#include "tests/support/FreshRuntime.h"

namespace engine {
namespace {

constexpr float kWidth = 100, kHeight = 200;
constexpr Color4B kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255};

// An opaque patch from (10, 20) to (90, 60) in its scene.
class Patch : public Node {
  public:
    explicit Patch(Color4B color) : color_(color) {}
    void draw(DrawContext& ctx, const Transform& toWorld) override {
        const Vec2 corners[4] = {{10, 20}, {90, 20}, {10, 60}, {90, 60}};
        Quad q;
        for (int i = 0; i < 4; ++i) {
            const Vec2 p = toWorld.apply(corners[i]);
            q.corners[i] = {p.x, p.y, 0, 0, color_};
        }
        ctx.renderer->drawQuads(nullptr, blend::kOpaque, &q, 1);
    }

  private:
    Color4B color_;
};

// What one frame showed: the scenes' patches by where they began, and how dark it was made.
struct Shown {
    std::vector<std::string> patches;  // "red@10,20"
    int darkening = 0;                 // the alpha of black laid over, 0 for none
};

class TransitionDrawTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        events().setSink([](const std::string&) {});
        engine().director().setPlatformWindowSize({kWidth, kHeight});
        engine().setRenderer(&renderer_);
        red_ = sceneOf(kRed);
        blue_ = sceneOf(kBlue);
        engine().director().runWithScene(red_);
        engine().stepFrame(0.25);
    }
    void TearDown() override {
        engine().setRenderer(nullptr);
        FreshRuntime::TearDown();
    }

    static std::shared_ptr<Scene> sceneOf(Color4B color) {
        auto scene = Scene::create();
        scene->addChild(std::make_shared<Patch>(color));
        return scene;
    }
    // Steps the engine by `dt` (none for 0) and draws a frame.
    Shown frame(double dt) {
        if (dt > 0) engine().stepFrame(dt);
        renderer_.batches.clear();
        const int begun = renderer_.framesBegun, ended = renderer_.framesEnded;
        engine().drawFrame();
        // Each drawn frame is one frame begun and ended, so the window is shown.
        EXPECT_EQ(renderer_.framesBegun, begun + 1);
        EXPECT_EQ(renderer_.framesEnded, ended + 1);
        Shown shown;
        for (const auto& batch : renderer_.batches) {
            for (const Quad& q : batch.quads) {
                const Color4B c = q.corners[0].color;
                const std::string at = "@" + format("%g,%g", static_cast<double>(q.corners[0].x),
                                                    static_cast<double>(q.corners[0].y));
                if (c == kRed) {
                    shown.patches.push_back("red" + at);
                } else if (c == kBlue) {
                    shown.patches.push_back("blue" + at);
                } else if (c.r == 0 && c.g == 0 && c.b == 0 && c.a > 0) {
                    shown.darkening = c.a;
                } else {
                    shown.patches.push_back("other" + at);
                }
            }
        }
        return shown;
    }

    RecordingRenderer renderer_;
    std::shared_ptr<Scene> red_, blue_;
};

using Patches = std::vector<std::string>;

TEST_F(TransitionDrawTest, AFadeDarkensTheOldSceneThenBrightensTheNew) {
    Shown before = frame(0);
    EXPECT_EQ(before.patches, Patches{"red@10,20"});
    EXPECT_EQ(before.darkening, 0);

    engine().director().replaceScene(blue_, {TransitionKind::Fade, 1.0f});
    struct Step {
        const char* patch;
        int darkening;
    };
    // A quarter of the way, half, three quarters, at the end, and after.
    const Step steps[] = {{"red@10,20", 127},
                          {"blue@10,20", 255},
                          {"blue@10,20", 127},
                          {"blue@10,20", 0},
                          {"blue@10,20", 0}};
    for (const Step& step : steps) {
        const Shown shown = frame(0.25);
        SCOPED_TRACE(::testing::PrintToString(shown.patches));
        EXPECT_EQ(shown.patches, Patches{step.patch});
        EXPECT_EQ(shown.darkening, step.darkening);
    }
}

TEST_F(TransitionDrawTest, ASlideBringsTheNewSceneInFromTheLeftOverTheOld) {
    engine().director().replaceScene(blue_, {TransitionKind::SlideInFromLeft, 1.0f});
    // The old patch is sent only from where the new one, drawn over it, ends.
    EXPECT_EQ(frame(0.25).patches, (Patches{"red@15,20", "blue@-65,20"}));
    EXPECT_EQ(frame(0.25).patches, (Patches{"red@40,20", "blue@-40,20"}));
    const Shown late = frame(0.25);
    EXPECT_EQ(late.patches, (Patches{"red@65,20", "blue@-15,20"}));
    EXPECT_EQ(late.darkening, 0);
    EXPECT_EQ(frame(0.25).patches, Patches{"blue@10,20"});
}

// Asked for and drawn before the next step: the new scene alone, already.
TEST_F(TransitionDrawTest, ADirectChangeShowsTheNewSceneAtOnce) {
    engine().director().replaceScene(blue_);
    const Shown shown = frame(0);
    EXPECT_EQ(shown.patches, Patches{"blue@10,20"});
    EXPECT_EQ(shown.darkening, 0);
    EXPECT_EQ(frame(0.25).patches, Patches{"blue@10,20"});
}

}  // namespace
}  // namespace engine
