// The renderer's side of a frame: N sprites sharing one texture submitted as quads and
// flushed to the GPU (Mesa's software rasterizer headless), with draw calls per frame; and what
// keeping a painting safe from a lost context costs: a finger's move of stamps into a
// window-sized target, its copy kept, and the target filled again after a loss.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// A renderer on a window-sized headless context; none (the benchmark skipped) without EGL.
struct WindowRenderer {
    explicit WindowRenderer(benchmark::State& state)
        : context(EglContext::create(kWindowWidth, kWindowHeight)) {
        if (!context) {
            state.SkipWithError("no headless OpenGL ES 2 context");
            return;
        }
        renderer = GlRenderer::create();
        renderer->setDefaultFramebuffer(context->framebuffer());
    }
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlRenderer> renderer;
};

// A window-sized target to paint into with a 48-pixel brush, as the painting popup does.
struct Painting : WindowRenderer {
    using WindowRenderer::WindowRenderer;
    std::shared_ptr<Texture> brush =
        std::make_shared<Texture>("brush", 48, 48, std::vector<uint8_t>(48 * 48 * 4, 200));
    std::shared_ptr<Texture> target = Texture::makeTarget(kWindowWidth, kWindowHeight);
};

void BM_SubmitAndFlushSprites(benchmark::State& state) {
    WindowRenderer gl(state);
    if (!gl.renderer) return;
    GlRenderer* renderer = gl.renderer.get();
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

// One move of a painting finger: N stamps of a 48-pixel brush along a line, drawn at once into a
// window-sized target as the painting popup does, the copy kept (its draws, and a read-back of
// the painted part once they pile up). Real time: a read-back waits for the GPU.
void BM_PaintMoveKeepingTheCopy(benchmark::State& state) {
    Painting gl(state);
    if (!gl.renderer) return;
    GlRenderer* renderer = gl.renderer.get();
    const Texture* brush = gl.brush.get();
    const Texture& target = *gl.target;
    const int stamps = static_cast<int>(state.range(0));
    size_t moves = 0;
    size_t mostBytes = 0;
    for (auto _ : state) {
        renderer->pushTarget(target);
        for (int i = 0; i < stamps; ++i) {
            // Strokes sweep the picture's middle, as a child paints the patch.
            float x = 200.f + static_cast<float>((moves * stamps + i) % 360);
            float y = 400.f + static_cast<float>((moves / 8) % 200);
            Quad q;
            q.corners[0] = {x, y, 0, 1, {200, 40, 90, 255}};
            q.corners[1] = {x + 48, y, 1, 1, {200, 40, 90, 255}};
            q.corners[2] = {x, y + 48, 0, 0, {200, 40, 90, 255}};
            q.corners[3] = {x + 48, y + 48, 1, 0, {200, 40, 90, 255}};
            renderer->drawQuads(brush, blend::kPremultiplied, &q, 1);
        }
        renderer->popTarget();
        renderer->waitUntilDrawn();
        ++moves;
        mostBytes = std::max(mostBytes, renderer->targetCopyBytes());
    }
    state.counters["copy_bytes_most"] = static_cast<double>(mostBytes);
    state.counters["copy_bytes_end"] = static_cast<double>(renderer->targetCopyBytes());
}
BENCHMARK(BM_PaintMoveKeepingTheCopy)
    ->Arg(10)
    ->Arg(40)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A painted target filled again after a loss: its read-back uploaded and its draws replayed
// (the context stays here; only the renderer's side is measured).
void BM_RestoreAPaintedTarget(benchmark::State& state) {
    Painting gl(state);
    if (!gl.renderer) return;
    GlRenderer* renderer = gl.renderer.get();
    const Texture* brush = gl.brush.get();
    const Texture& target = *gl.target;
    auto quads = spriteQuads(static_cast<int>(GlRenderer::kQuadsBeforeReadBack * 3 / 2));
    renderer->pushTarget(target);
    renderer->drawQuads(brush, blend::kPremultiplied, quads.data(), quads.size());
    renderer->popTarget();
    renderer->pushTarget(target);
    renderer->drawQuads(brush, blend::kPremultiplied, quads.data(),
                        GlRenderer::kQuadsBeforeReadBack - 1);
    renderer->popTarget();
    for (auto _ : state) {
        renderer->contextLost();
        renderer->contextRestored();
        renderer->waitUntilDrawn();
    }
    state.counters["copy_bytes"] = static_cast<double>(renderer->targetCopyBytes());
}
BENCHMARK(BM_RestoreAPaintedTarget)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
