// One frame of the main screen as the game draws it, on the headless GL renderer: run with
// LP_NUM_THREADS=0 so the software rasterizer works on the calling thread and the frame's whole
// cost shows in its CPU time. The game is launched as a backend launches it and left to reach
// its main screen before the frames are timed.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "app/AppDelegate.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/host/SimulatedHost.h"
#include "engine/log/Log.h"
#include "engine/platform/Platform.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/settings/SettingsStore.h"
#include "scenekit/HostMethods.h"

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_MainScreenFrame(benchmark::State& state) {
    engine::events().setSink([](const std::string&) {});
    auto context = engine::EglContext::create(768, 1024);
    auto renderer = context ? engine::GlRenderer::create() : nullptr;
    if (!renderer) {
        state.SkipWithError("no headless GL context");
        return;
    }
    renderer->setDefaultFramebuffer(context->framebuffer());
    engine::RecordingAudio audio;
    engine::SettingsStore settings;
    engine::SimulatedHost host({.methods = hostmethods::kAll, .yes = {}, .missing = {}});
    engine::installPlatform({renderer.get(), &audio, &settings, &host}, {768, 1024});
    gameEntry();
    if (!launchApplication(*appDelegate())) {
        state.SkipWithError("the game did not start");
        return;
    }
    // The splash, then the main screen with its buttons in place.
    for (int frame = 0; frame < 8 * 60; ++frame) engine::runFrame(1.0 / 60, false);
    double start = threadCpuSeconds();
    for (auto _ : state) {
        engine::engine().drawFrame();
        glFinish();
    }
    double perFrame = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["main_thread_cpu_ms"] = perFrame * 1e3;
    state.counters["draw_calls"] = engine::engine().renderer()->stats().drawCalls;
    engine::engine().setRenderer(nullptr);
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
