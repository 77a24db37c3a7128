#include "engine/platform/headless/HeadlessMain.h"

#include <memory>

#include "engine/automation/CommandLine.h"
#include "engine/platform/headless/EglContext.h"
#include "engine/platform/null/NullMain.h"
#include "engine/render/gl/GlRenderer.h"

namespace engine {
namespace {

// The GL side: an offscreen context and its renderer, or a NullRenderer without one.
struct HeadlessGraphics {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlRenderer> glRenderer;
    NullRenderer nullRenderer;

    HeadlessGraphics(int width, int height) {
        context = EglContext::create(width, height);
        if (context) glRenderer = GlRenderer::create();
        if (glRenderer) glRenderer->setDefaultFramebuffer(context->framebuffer());
    }
    Renderer* renderer() {
        return glRenderer ? static_cast<Renderer*>(glRenderer.get()) : &nullRenderer;
    }
};

}  // namespace

int runHeadless(int argc, char** argv, const AppEntry& entry) {
    std::unique_ptr<HeadlessGraphics> graphics;  // outlives the run: the session ends first
    return runScripted(argc, argv, entry, [&graphics](const RunOptions& options) {
        graphics = std::make_unique<HeadlessGraphics>(options.windowWidth, options.windowHeight);
        return ScriptedDrawing{graphics->renderer(), graphics->glRenderer.get()};
    });
}

}  // namespace engine
