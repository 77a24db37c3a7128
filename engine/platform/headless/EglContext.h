// An offscreen OpenGL ES 2 context for headless runs and tests: EGL on Mesa's surfaceless
// platform, so it needs no X display at all. The window is an offscreen framebuffer of the
// window's size; hand framebuffer() to GlRenderer::setDefaultFramebuffer.
// Depends on EGL and GL ES 2 (Mesa's software rasterizer on CI machines).
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class EglContext {
  public:
    // nullptr (with one warning line saying why) when EGL cannot give a context.
    static std::unique_ptr<EglContext> create(int width, int height);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // The framebuffer that stands for the window.
    uint32_t framebuffer() const { return framebuffer_; }
    bool makeCurrent();

  private:
    EglContext() = default;
    bool createWindowFramebuffer();
    // The window texture of `format` attached to the framebuffer; whether it can be drawn to.
    bool attachWindowTexture(unsigned format);

    void* display_ = nullptr;
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0;
    uint32_t colorTexture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
