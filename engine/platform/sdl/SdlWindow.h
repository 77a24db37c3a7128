// The desktop window: a resizable SDL2 window with an OpenGL ES 2 context, vsync when the
// driver allows it, and the drawable size in pixels for the renderer's frame.
// Depends on SDL2 (video subsystem only; audio is SdlAudio's).
#pragma once

#include <memory>
#include <string>

#include "engine/scenes/Director.h"

struct SDL_Window;

namespace engine {

class SdlWindow {
  public:
    // nullptr (with one warning line, or with why in `error` when given) when no window with a
    // GL ES 2 context can be made. The colour, depth and stencil bits come from attrs; fewer
    // are accepted if refused.
    static std::unique_ptr<SdlWindow> create(int width, int height, const GLContextAttrs& attrs,
                                             const std::string& title = "Boo-Boo Clinic",
                                             std::string* error = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* handle() const { return window_; }
    // Size of the GL drawable, in pixels (larger than the window on high-density screens).
    void drawableSize(int& width, int& height) const;
    // Size of the window in the units SDL reports mouse positions in.
    void windowSize(int& width, int& height) const;
    bool hasVsync() const { return vsync_; }
    // The attributes the context was made with.
    const GLContextAttrs& attrs() const { return attrs_; }
    void swap();

  private:
    SdlWindow() = default;
    bool open(int width, int height, const GLContextAttrs& attrs, const std::string& title);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GLContextAttrs attrs_;
    bool vsync_ = false;
};

}  // namespace engine
