/*
 * Makes a window and its OpenGL ES 2 context as a pair, working through a list of pixel formats
 * until one gives both. create starts SDL's video, then open fills in the object, and the caller
 * gets either a finished window or null. The destructor copes with whatever stage was reached, so
 * a failed open needs no cleanup of its own.
 */
#include "engine/platform/sdl/SdlWindow.h"

#include <SDL.h>

#include <vector>

#include "engine/log/Log.h"

namespace engine {

namespace {

// What to ask for, best first: as configured, then without stencil, then the common
// 16-bit formats, then whatever the driver has.
std::vector<GLContextAttrs> attrsToTry(const GLContextAttrs& wanted) {
    GLContextAttrs noStencil = wanted;
    noStencil.stencil = 0;
    GLContextAttrs small{8, 8, 8, 0, 16, 0};
    GLContextAttrs rgb565{5, 6, 5, 0, 16, 0};
    // SDL takes these sizes as minimums, so zeros rule no format out.
    GLContextAttrs anything{0, 0, 0, 0, 0, 0};
    return {wanted, noStencil, small, rgb565, anything};
}

// These settings are global to SDL and outlast a failed try, so each one is written every time;
// otherwise the stencil bits of the first try would still be demanded in the second. They count
// only for windows and contexts made afterwards.
void setGlAttributes(const GLContextAttrs& a) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(int width, int height, const GLContextAttrs& attrs,
                                             const std::string& title, std::string* error) {
    // SDL's error text is read here, before a half-made window is destroyed on the way out of
    // create.
    auto fail = [&](const char* what) {
        if (error) {
            *error = std::string(what) + ": " + SDL_GetError();
        } else {
            warn("window: %s: %s", what, SDL_GetError());
        }
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video does not start");
    // From here the destructor gives back the video subsystem; when the start itself fails there
    // is no object, and so no unmatched quit.
    std::unique_ptr<SdlWindow> window(new SdlWindow());
    if (!window->open(width, height, attrs, title)) return fail("no OpenGL ES 2 window");
    return window;
}

bool SdlWindow::open(int width, int height, const GLContextAttrs& attrs, const std::string& title) {
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    for (const GLContextAttrs& tried : attrsToTry(attrs)) {
        setGlAttributes(tried);
        // The pixel format is fixed when the window is made, so each try needs a new window.
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!window_) continue;
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            attrs_ = tried;
            break;
        }
        SDL_DestroyWindow(window_);
        // Cleared so that, if this was the last try, the destructor does not destroy the window a
        // second time.
        window_ = nullptr;
    }
    if (!context_) return false;
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    // SDL returns 0 when the driver accepts it.
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) SDL_GL_SetSwapInterval(0);
    return true;
}

SdlWindow::~SdlWindow() {
    // The context goes before the window it was made for, and the subsystem both rely on goes
    // last.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SdlWindow::windowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void SdlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace engine
