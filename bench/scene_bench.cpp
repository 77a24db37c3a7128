// Cost of one frame of a busy scene: N sprites sharing one picture, each running an action,
// stepped and drawn on the headless GL renderer. Reports draw calls per frame.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"

namespace {

struct BusyScene {
    std::unique_ptr<engine::EglContext> context;
    std::unique_ptr<engine::GlRenderer> renderer;

    explicit BusyScene(int sprites) {
        engine::installEngine(std::make_unique<engine::Engine>());
        auto& e = engine::engine();
        e.director().setPlatformWindowSize({768, 1024});
        e.director().setOpenGLView(e.director().createView("bench"));
        e.director().openGLView()->setDesignResolutionSize(768, 1024);
        context = engine::EglContext::create(768, 1024);
        if (context) {
            renderer = engine::GlRenderer::create();
            if (renderer) {
                renderer->setDefaultFramebuffer(context->framebuffer());
                e.setRenderer(renderer.get());
            }
        }
        auto scene = engine::Scene::create();
        auto layer = engine::Layer::create();
        scene->addChild(layer);
        // A half-transparent picture: drawn blended, like the game's sprites.
        auto picture = std::make_shared<engine::Texture>("bench", 32, 32,
                                                         std::vector<uint8_t>(32 * 32 * 4, 128));
        for (int i = 0; i < sprites; ++i) {
            auto s = engine::Sprite::createWithTexture(picture);
            s->setPosition(static_cast<float>(i % 768), static_cast<float>((i * 7) % 1024));
            s->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::MoveBy::create(0.5f, {10, 0}), engine::MoveBy::create(0.5f, {-10, 0}))));
            layer->addChild(s);
        }
        e.director().runWithScene(scene);
    }
    ~BusyScene() {
        engine::engine().setRenderer(nullptr);
        engine::installEngine(std::make_unique<engine::Engine>());
    }
};

// CPU time of the calling thread alone: the software rasterizer's worker threads stand in for
// a GPU, so they are reported by the process figure but not counted here.
double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_StepAndDraw(benchmark::State& state) {
    BusyScene scene(static_cast<int>(state.range(0)));
    if (!scene.renderer) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& e = engine::engine();
    double start = threadCpuSeconds();
    for (auto _ : state) {
        e.stepFrame(1.0 / 60.0);
        e.drawFrame();
    }
    double perFrame = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["main_thread_cpu_us"] = perFrame * 1e6;
    state.counters["draw_calls"] = e.renderer()->stats().drawCalls;
    state.counters["quads"] = e.renderer()->stats().quads;
}
BENCHMARK(BM_StepAndDraw)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_StepOnly(benchmark::State& state) {
    BusyScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) engine::engine().stepFrame(1.0 / 60.0);
}
BENCHMARK(BM_StepOnly)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

// The engine's own share of drawing: the same frame with a renderer that only counts quads.
void BM_StepAndDrawWithoutGpu(benchmark::State& state) {
    BusyScene scene(static_cast<int>(state.range(0)));
    engine::NullRenderer counting;
    auto& e = engine::engine();
    e.setRenderer(&counting);
    for (auto _ : state) {
        e.stepFrame(1.0 / 60.0);
        e.drawFrame();
    }
    e.setRenderer(nullptr);
}
BENCHMARK(BM_StepAndDrawWithoutGpu)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
