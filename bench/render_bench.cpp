// The renderer's side of a frame: N sprites sharing one texture submitted as quads and
// flushed to the GPU (Mesa's software rasterizer headless), with draw calls per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"

namespace {

using namespace engine;

constexpr int kWindowWidth = 768;
constexpr int kWindowHeight = 1024;

std::vector<Quad> spriteQuads(int count) {
    std::vector<Quad> quads(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float x = static_cast<float>((i * 37) % (kWindowWidth - 32));
        float y = static_cast<float>((i * 53) % (kWindowHeight - 32));
        Quad& q = quads[static_cast<size_t>(i)];
        q.corners[0] = {x, y, 0, 1, {255, 255, 255, 255}};
        q.corners[1] = {x + 32, y, 1, 1, {255, 255, 255, 255}};
        q.corners[2] = {x, y + 32, 0, 0, {255, 255, 255, 255}};
        q.corners[3] = {x + 32, y + 32, 1, 0, {255, 255, 255, 255}};
    }
    return quads;
}

void BM_SubmitAndFlushSprites(benchmark::State& state) {
    auto context = EglContext::create(kWindowWidth, kWindowHeight);
    if (!context) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    auto renderer = GlRenderer::create();
    renderer->setDefaultFramebuffer(context->framebuffer());
    std::vector<uint8_t> pixels(32 * 32 * 4, 255);
    Texture texture("sprite", 32, 32, pixels);
    auto quads = spriteQuads(static_cast<int>(state.range(0)));
    Size design{static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)};

    for (auto _ : state) {
        renderer->beginFrame(kWindowWidth, kWindowHeight, design, {0, 0, 0, 1});
        // One submission per sprite, as the node tree does.
        for (const Quad& q : quads) renderer->drawQuads(&texture, blend::kPremultiplied, &q, 1);
        renderer->endFrame();
    }
    state.counters["draw_calls"] = renderer->stats().drawCalls;
    state.counters["quads"] = renderer->stats().quads;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// CPU time: GL calls return once the work is queued; the software rasterizer's own
// threads are not counted.
BENCHMARK(BM_SubmitAndFlushSprites)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
