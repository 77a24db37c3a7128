/*
 * Sets up offscreen GL in a fixed order: a surfaceless display, a context made current without a
 * surface, then a framebuffer whose colour texture plays the part of the window. The helpers
 * report a failure through `why`, which create turns into a single warning. The GL calls that
 * build the framebuffer rely on createContext leaving its context current.
 */
#include "engine/platform/headless/EglContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <string>

#include "engine/log/Log.h"

namespace engine {

namespace {

// Spaces around both the list and the name make only whole names match: "EGL_KHR_surfaceless" is
// not found in a list that holds just "EGL_KHR_surfaceless_context". A null list counts as having
// no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::string padded = std::string(" ") + list + " ";
    return padded.find(std::string(" ") + name + " ") != std::string::npos;
}

EGLDisplay openSurfacelessDisplay(std::string& why) {
    // Asked without a display, EGL lists its client extensions, or returns null where it cannot;
    // hasExtension takes that as a no.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        why = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return EGL_NO_DISPLAY;
    }
    // An extension's function need not be exported by the EGL library, so it is looked up at run
    // time.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        why = "eglGetPlatformDisplayEXT is missing";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        why = "the surfaceless display does not initialise";
        return EGL_NO_DISPLAY;
    }
    return display;
}

EGLContext createContext(EGLDisplay display, std::string& why) {
    if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
        why = "EGL_KHR_surfaceless_context is missing";
        return EGL_NO_CONTEXT;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        why = "OpenGL ES is not available";
        return EGL_NO_CONTEXT;
    }
    // The surface type defaults to window support when it is not named; EGL_DONT_CARE also admits
    // configurations that have none, which is enough here as no surface is ever made.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE,
                                    EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked too.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        why = "no GL ES 2 configuration";
        return EGL_NO_CONTEXT;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        why = "eglCreateContext failed";
        return EGL_NO_CONTEXT;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        // The caller gets only EGL_NO_CONTEXT and could not free this context, so it is destroyed
        // here.
        eglDestroyContext(display, context);
        why = "the context cannot be made current without a surface";
        return EGL_NO_CONTEXT;
    }
    return context;
}

// The window's pixel format: blue first where the driver takes it, as a desktop window's
// framebuffer is (the software rasterizer's fast paths are written for that order); screenshots
// read it back as RGBA either way.
GLenum windowFormat() {
    // The GL extension list belongs to the current context, so this must run after createContext
    // has succeeded.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (extensions && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888")) {
        return GL_BGRA_EXT;
    }
    return GL_RGBA;
}

}  // namespace

std::unique_ptr<EglContext> EglContext::create(int width, int height) {
    std::string why;
    EGLDisplay display = openSurfacelessDisplay(why);
    // createContext is skipped when there is no display, so `why` keeps the reason of the step
    // that failed.
    EGLContext context = display == EGL_NO_DISPLAY ? EGL_NO_CONTEXT : createContext(display, why);
    if (context == EGL_NO_CONTEXT) {
        warn("headless GL: %s", why.c_str());
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. From here on the destructor
    // releases the context if a later step fails.
    std::unique_ptr<EglContext> result(new EglContext());
    result->display_ = display;
    result->context_ = context;
    // A texture without area cannot complete a framebuffer, so 0x600 becomes 1x600.
    result->width_ = width > 0 ? width : 1;
    result->height_ = height > 0 ? height : 1;
    if (!result->createWindowFramebuffer()) {
        warn("headless GL: the %dx%d window framebuffer is not usable", width, height);
        return nullptr;
    }
    return result;
}

bool EglContext::createWindowFramebuffer() {
    // Blue first where the driver renders to it, else the plain order.
    bool complete = attachWindowTexture(windowFormat()) || attachWindowTexture(GL_RGBA);
    // Storage allocated without data has undefined contents; the clear makes the window opaque
    // black before anything is drawn.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return complete;
}

bool EglContext::attachWindowTexture(unsigned format) {
    // On a second attempt the texture of the refused format is replaced, while the framebuffer
    // object is kept and given the new one.
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    // The default minifying filter expects mipmaps, which this texture does not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL ES 2 wants the internal format to equal the pixel format, so `format` is passed for both.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width_, height_, 0, format,
                 GL_UNSIGNED_BYTE, nullptr);
    if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool EglContext::makeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

EglContext::~EglContext() {
    if (!context_) return;
    // The framebuffer and texture belong to this context, and another may be current by now, so it
    // is made current before they are deleted. It is then released, because EGL puts off
    // destroying a context that is still current.
    makeCurrent();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colorTexture_) glDeleteTextures(1, &colorTexture_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display stays initialised for the process: it is shared by every context, and
    // terminating it unloads the driver, which leaves its leaks unattributable to sanitizers.
}

}  // namespace engine
