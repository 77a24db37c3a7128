// The memory a bare GL context costs on this machine: an offscreen context of the game's window
// size and the renderer, one frame drawn and read back (as a screenshot does; not with
// --no-readback, as in a visit without screenshots), then the peak resident set printed in kB.
// bench/render_figures.sh takes it from a whole visit's peak to give the game's own memory.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/headless/EglContext.h"
#include "engine/render/gl/GlRenderer.h"

int main(int argc, char** argv) {
    const bool readBack = !(argc > 1 && std::string(argv[1]) == "--no-readback");
    auto context = engine::EglContext::create(768, 1024);
    if (!context) return 1;
    auto renderer = engine::GlRenderer::create();
    if (!renderer) return 1;
    renderer->setDefaultFramebuffer(context->framebuffer());
    renderer->beginFrame(768, 1024, {768, 1024}, {0, 0, 0, 1});
    engine::Quad q;
    q.corners[0] = {0, 0, 0, 1, {}};
    q.corners[1] = {768, 0, 1, 1, {}};
    q.corners[2] = {0, 1024, 0, 0, {}};
    q.corners[3] = {768, 1024, 1, 0, {}};
    renderer->drawQuads(nullptr, engine::blend::kPremultiplied, &q, 1);
    renderer->endFrame();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (readBack) renderer->readPixels(nullptr, rgba, w, h);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
