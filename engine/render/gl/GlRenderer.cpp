#include "engine/render/gl/GlRenderer.h"

#include <GLES2/gl2.h>
#ifndef __EMSCRIPTEN__
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/log/Log.h"

namespace engine {

// What a render target holds, kept off the GPU: its colour at the last clear, a read-back of
// the part drawn since (GL's rows, bottom first) and the draws sent after that read-back. A draw
// that samples another target is not kept (that target changes under it): the part is read back
// at the end of the drawing instead.
struct GlRenderer::TargetCopy {
    struct Draw {
        std::shared_ptr<const Texture> source;  // null: solid colour
        BlendFunc blend;
        std::vector<Quad> quads;
    };
    Color4F cleared;
    Texture::Drawn drawn;  // the part drawn into since the clear, in target pixels (y up)
    Texture::Drawn readBack;
    std::vector<uint8_t> pixels;
    std::vector<Draw> draws;
    size_t quads = 0;
    bool needsReadBack = false;

    void clear(Color4F color) {
        cleared = color;
        drawn = readBack = {};
        std::vector<uint8_t>().swap(pixels);
        draws.clear();
        quads = 0;
        needsReadBack = false;
    }
    size_t bytes() const { return pixels.capacity() + quads * sizeof(Quad); }
};

struct GlRenderer::GpuTexture {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    uint64_t owner = 0;       // the renderer's serial
    uint64_t generation = 0;  // the context it was made in
    int width = 0;
    int height = 0;
    std::unique_ptr<TargetCopy> copy;  // render targets only
};

namespace {

static_assert(sizeof(QuadVertex) == 20, "vertices are uploaded as they are");
// quadIndices takes quad i to start at vertex i * 4, so Quad may hold nothing besides its four
// corners.
static_assert(sizeof(Quad) == 4 * sizeof(QuadVertex));

// Both programs get the same three locations, so the pointers flush sets once serve whichever
// program a batch uses.
constexpr GLuint kPositionAttrib = 0;
constexpr GLuint kTexCoordAttrib = 1;
constexpr GLuint kColorAttrib = 2;

// One pair of shaders, built twice: with TINTED, vertex colour times the picture; without, for
// runs whose every tint is opaque white (most of them), the picture alone, with one varying less
// to interpolate and no multiply per pixel.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
uniform vec4 u_projection;
varying vec2 v_texCoord;
#ifdef TINTED
attribute vec4 a_color;
varying vec4 v_color;
#endif
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
#ifdef TINTED
    v_color = a_color;
#endif
}
)";

constexpr const char* kFragmentShader = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
#ifdef TINTED
varying vec4 v_color;
#endif
void main() {
#ifdef TINTED
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
#else
    gl_FragColor = texture2D(u_texture, v_texCoord);
#endif
}
)";

// The newline matters: the shader parts are joined as they are, and a directive must end its own
// line.
constexpr const char* kTinted = "#define TINTED\n";

// High precision where the device has it: texture coordinates inside a large picture need more
// than mediump's 11 bits to land on a texel's centre, and software rasterizers run mediump code
// slower (they convert every value to half floats and back).
constexpr const char* kFragmentPrecision = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
)";

constexpr Color4B kOpaqueWhite{255, 255, 255, 255};

// One tinted corner is enough to need the colour multiply, so the search stops at the first.
bool anyTinted(const Quad* quads, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        for (const QuadVertex& corner : quads[i].corners) {
            if (!(corner.color == kOpaqueWhite)) return true;
        }
    }
    return false;
}

// Mesa's software rasterizer receives indexed triangle lists in pieces of 1023 indices and draws
// a piece as rectangles (several times cheaper than triangles for sprites) only when it holds
// whole quads and there is no depth or stencil buffer. There, long runs go out in pieces of at
// most this many quads (1020 indices); a GPU gets each run in one draw.
constexpr size_t kQuadsPerSoftwareDraw = 170;

bool isSoftwareRasterizer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe"));
}

#ifndef __EMSCRIPTEN__
// What the window's stand-in needs (below): a framebuffer blit (GL ES 3), pictures in blue-first
// order and the clip origin at the top.
bool hasStandInFeatures() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    int major = 0;
    return version && extensions && std::sscanf(version, "OpenGL ES %d", &major) == 1 &&
           major >= 3 && std::strstr(extensions, "GL_EXT_texture_format_BGRA8888") &&
           std::strstr(extensions, "GL_EXT_clip_control");
}
#endif

// What glGetError says once a context is gone: WebGL's own code, and GL's with robustness.
constexpr GLenum kContextLostWebGl = 0x9242;
constexpr GLenum kContextLost = 0x0507;

bool isEmpty(const Texture::Drawn& part) {
    return part.x1 <= part.x0 || part.y1 <= part.y0;
}

Texture::Drawn unite(const Texture::Drawn& a, const Texture::Drawn& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Whole pixels the quads may touch, one more for filtering, inside width x height.
Texture::Drawn boundsOf(const Quad* quads, size_t count, int width, int height) {
    Texture::Drawn bounds;
    for (size_t i = 0; i < count; ++i) {
        const QuadBox box = cornerBox(quads[i]);
        Texture::Drawn part{std::max(0, static_cast<int>(std::floor(box.x0)) - 1),
                            std::max(0, static_cast<int>(std::floor(box.y0)) - 1),
                            std::min(width, static_cast<int>(std::ceil(box.x1)) + 1),
                            std::min(height, static_cast<int>(std::ceil(box.y1)) + 1)};
        if (!isEmpty(part)) bounds = unite(bounds, part);
    }
    return bounds;
}

// Serials start at 1, so the default owner of 0 matches no renderer. A serial also tells apart two
// renderers that happen to get the same address one after the other.
uint64_t nextRendererSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

// Joins the three strings in the order given, defines first so that the #ifdef lines below see
// them. Returns 0 on failure, after logging the compiler's message.
GLuint compileShader(GLenum kind, const char* defines, const char* precision, const char* source) {
    GLuint shader = glCreateShader(kind);
    const char* parts[] = {defines, precision, source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        warn("renderer: shader does not compile: %s", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(const char* defines) {
    GLuint vertex = compileShader(GL_VERTEX_SHADER, defines, "", kVertexShader);
    GLuint fragment =
        compileShader(GL_FRAGMENT_SHADER, defines, kFragmentPrecision, kFragmentShader);
    // GL ignores deletion of shader 0, so both can be deleted whichever of them failed.
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Locations take effect at the next link, so they are bound before it. The plain program has
    // no a_color; binding a name the shader lacks is allowed.
    glBindAttribLocation(program, kPositionAttrib, "a_position");
    glBindAttribLocation(program, kTexCoordAttrib, "a_texCoord");
    glBindAttribLocation(program, kColorAttrib, "a_color");
    glLinkProgram(program);
    // GL keeps attached shaders until their program goes, so deleting them here leaves the program
    // nothing to clean up later.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[512] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        warn("renderer: shader program does not link: %s", info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Two triangles per quad that share the diagonal: quad 1 gives 4, 5, 6 and 6, 5, 7. The largest
// count used is 16383 quads, whose highest index is 16382 * 4 + 3 = 65531, so 16 bits suffice.
std::vector<uint16_t> quadIndices(size_t quads) {
    std::vector<uint16_t> indices;
    indices.reserve(quads * 6);
    for (size_t i = 0; i < quads; ++i) {
        auto base = static_cast<uint16_t>(i * 4);
        // Corners: bottom-left, bottom-right, top-left, top-right.
        for (uint16_t corner : {0, 1, 2, 2, 1, 3}) indices.push_back(base + corner);
    }
    return indices;
}

GLuint makeTextureObject(int width, int height, const void* pixels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps non-power-of-two pictures legal in GL ES 2.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of four-byte pixels always start on GL's default four-byte alignment, here and in
    // every read-back: no pixel store setting is needed.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

// Swaps rows from the outside in through a buffer of one row. With height 5, rows 0 and 4 then 1
// and 3 change places, and row 2 stays.
void flipRows(std::vector<uint8_t>& rgba, int width, int height) {
    size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = &rgba[static_cast<size_t>(y) * stride];
        uint8_t* bottom = &rgba[static_cast<size_t>(height - 1 - y) * stride];
        std::memcpy(row.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, row.data(), stride);
    }
}

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::create(ProcLoader loader) {
    std::unique_ptr<GlRenderer> renderer(new GlRenderer());
    renderer->loader_ = loader;
    if (!renderer->init()) return nullptr;
    return renderer;
}

bool GlRenderer::init() {
    serial_ = nextRendererSerial();
    generation_ = std::make_shared<uint64_t>(1);
    pending_.reserve(1024);
    return makeContextObjects();
}

bool GlRenderer::makeContextObjects() {
    if (!makeProgram(tinted_, kTinted) || !makeProgram(plain_, "")) return false;
    quadsPerDraw_ = isSoftwareRasterizer() ? kQuadsPerSoftwareDraw : kMaxQuadsPerUpload;
    clipControl_ = nullptr;
    clipAtTop_ = false;
#ifndef __EMSCRIPTEN__
    if (loader_ && quadsPerDraw_ == kQuadsPerSoftwareDraw && hasStandInFeatures()) {
        clipControl_ = reinterpret_cast<ClipControl>(loader_("glClipControlEXT"));
    }
#endif

    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    auto indices = quadIndices(kMaxQuadsPerUpload);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2),
                 indices.data(), GL_STATIC_DRAW);

    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    white_ = std::make_shared<GpuTexture>();
    white_->texture = makeTextureObject(1, 1, kWhite);
    white_->owner = serial_;
    white_->generation = *generation_;
    return true;
}

bool GlRenderer::makeProgram(Program& program, const char* defines) {
    program.id = linkProgram(defines);
    if (!program.id) return false;
    program.projection = glGetUniformLocation(program.id, "u_projection");
    // Pictures are always bound to unit 0.
    glUseProgram(program.id);
    // glUniform1i writes to the program in use, hence the glUseProgram before it. A sampler keeps
    // its unit, so this is set once per program.
    glUniform1i(glGetUniformLocation(program.id, "u_texture"), 0);
    return true;
}

// Compares addresses, so it works only for the members tinted_ and plain_, which stay in place.
// Any glUseProgram made elsewhere has to be followed by resetting inUse_.
void GlRenderer::useProgram(const Program& program) {
    if (inUse_ == &program) return;
    glUseProgram(program.id);
    inUse_ = &program;
}

GlRenderer::~GlRenderer() {
    // Textures that outlive the renderer keep their slot but no longer delete through it.
    *generation_ = 0;
    if (lost_) return;  // nothing left to delete
    if (white_) glDeleteTextures(1, &white_->texture);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    for (const Program* program : {&tinted_, &plain_}) {
        if (program->id) glDeleteProgram(program->id);
    }
}

// Its GL objects go with it while their context lives; once the renderer or the context is
// gone, there is nothing left to delete (and the ids may name another object by now).
std::shared_ptr<GlRenderer::GpuTexture> GlRenderer::newGpuTexture() {
    std::weak_ptr<uint64_t> current = generation_;
    std::shared_ptr<GpuTexture> gpu(new GpuTexture(), [current](GpuTexture* g) {
        if (auto generation = current.lock(); generation && *generation == g->generation) {
            if (g->framebuffer) glDeleteFramebuffers(1, &g->framebuffer);
            glDeleteTextures(1, &g->texture);
        }
        delete g;
    });
    gpu->owner = serial_;
    gpu->generation = *generation_;
    return gpu;
}

std::shared_ptr<GlRenderer::GpuTexture> GlRenderer::upload(const Texture& texture) {
    if (texture.width() <= 0 || texture.height() <= 0) return white_;
    size_t expected = static_cast<size_t>(texture.width()) * texture.height() * 4;
    const std::vector<uint8_t>* pixels = &texture.pixels();
    // A page gave its pixels back after its first upload; they are decoded again just for this.
    std::vector<uint8_t> again;
    if (pixels->size() < expected) {
        again = texture.pixelsAgain();
        pixels = &again;
    }
    if (pixels->size() < expected) return white_;
    auto gpu = newGpuTexture();
    gpu->width = texture.width();
    gpu->height = texture.height();
    gpu->texture = makeTextureObject(texture.width(), texture.height(), pixels->data());
    // A page first uploaded here (decoded while the context was lost) gives its pixels back too.
    if (texture.releasesPixelsOnceUploaded()) texture.releasePixels();
    return gpu;
}

std::shared_ptr<GlRenderer::GpuTexture> GlRenderer::makeFramebuffer(const Texture& texture) {
    if (texture.width() <= 0 || texture.height() <= 0) return nullptr;
    auto gpu = newGpuTexture();
    gpu->width = texture.width();
    gpu->height = texture.height();
    // A new target starts transparent, like an empty picture.
    gpu->copy = std::make_unique<TargetCopy>();
    // Made while lost, its GL objects come with the restore.
    if (!lost_) makeTargetObjects(*gpu);
    std::erase_if(liveTargets_, [](const std::weak_ptr<GpuTexture>& t) { return t.expired(); });
    liveTargets_.push_back(gpu);
    return gpu;
}

void GlRenderer::makeTargetObjects(GpuTexture& gpu) {
    gpu.generation = *generation_;
    gpu.texture = makeTextureObject(gpu.width, gpu.height, nullptr);
    glGenFramebuffers(1, &gpu.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, gpu.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        warn("renderer: render target %dx%d is not usable", gpu.width, gpu.height);
    }
    const Color4F& c = gpu.copy->cleared;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, currentSurface().framebuffer);
}

// The read-back goes in as it came out, then the draws sent after it are sent again (and so
// kept again); their pictures come back at their first use here like anywhere.
void GlRenderer::restoreTarget(const std::shared_ptr<GpuTexture>& target) {
    GpuTexture& gpu = *target;
    TargetCopy& copy = *gpu.copy;
    makeTargetObjects(gpu);
    const Texture::Drawn& part = copy.readBack;
    if (!isEmpty(part) && !copy.pixels.empty()) {
        glBindTexture(GL_TEXTURE_2D, gpu.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0,
                        GL_RGBA, GL_UNSIGNED_BYTE, copy.pixels.data());
    }
    if (copy.draws.empty()) return;
    std::vector<TargetCopy::Draw> draws = std::move(copy.draws);
    copy.draws.clear();
    copy.quads = 0;
    flush();
    // The target is drawn into as pushTarget would, without its read-back at the end.
    targets_.push_back(surfaceOf(target));
    bindSurface(targets_.back());
    for (const TargetCopy::Draw& draw : draws) {
        drawQuads(draw.source.get(), draw.blend, draw.quads.data(), draw.quads.size());
    }
    flush();
    targets_.pop_back();
    bindSurface(currentSurface());
}

// GL says a context is gone once only, and the backend may hear of it later: a loss seen here is
// remembered until the restore, so that no later read-back (zeros from a lost context) replaces
// a target's copy.
bool GlRenderer::noLossReported() {
    for (int i = 0; i < 8 && !lossReported_; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        lossReported_ = error == kContextLostWebGl || error == kContextLost;
    }
    return !lossReported_;
}

// A browser may say so from inside any GL call, in the middle of a frame: nothing held here is
// cleared (a flush may be walking its batches), only marked dead. Drawing goes on without GL,
// and what goes into targets is still kept in their copies.
void GlRenderer::contextLost() {
    if (lost_) return;
    lost_ = true;
    // Every object made so far is dead; none of their ids may reach GL again.
    ++*generation_;
    tinted_ = {};
    plain_ = {};
    inUse_ = nullptr;
    vertexBuffer_ = 0;
    indexBuffer_ = 0;
    white_->texture = 0;
    blendKnown_ = false;
}

bool GlRenderer::contextRestored() {
    if (!lost_) return true;
    flush();
    // Objects made while lost (targets' copies waiting for their GL objects) are old too.
    ++*generation_;
    lost_ = false;
    lossReported_ = false;
    inUse_ = nullptr;
    blendKnown_ = false;
    // A context lost again at once (said from inside these calls, or by GL) fails here.
    if (!makeContextObjects() || lost_ || !noLossReported()) {
        contextLost();
        return false;
    }
    std::erase_if(liveTargets_, [](const std::weak_ptr<GpuTexture>& t) { return t.expired(); });
    for (const auto& weak : std::vector<std::weak_ptr<GpuTexture>>(liveTargets_)) {
        if (lost_) return false;
        if (auto target = weak.lock()) restoreTarget(target);
    }
    return !lost_;
}

size_t GlRenderer::targetCopyBytes() const {
    size_t bytes = 0;
    for (const auto& weak : liveTargets_) {
        if (auto target = weak.lock()) bytes += target->copy->bytes();
    }
    return bytes;
}

std::shared_ptr<GlRenderer::GpuTexture> GlRenderer::gpuFor(const Texture* texture) {
    if (!texture) return white_;
    if (texture->gpu) {
        auto gpu = std::static_pointer_cast<GpuTexture>(texture->gpu);
        if (gpu->owner == serial_) {
            if (gpu->generation == *generation_) return gpu;
            // A target of an older context keeps its object, filled again from its copy (once
            // there is a context; meanwhile its copy still takes what is drawn into it).
            if (gpu->copy) {
                if (!lost_) restoreTarget(gpu);
                return gpu;
            }
        }
    }
    if (lost_ && !texture->isTarget()) return white_;
    auto gpu = texture->isTarget() ? makeFramebuffer(*texture) : upload(*texture);
    if (!gpu) return white_;
    if (gpu != white_) texture->gpu = gpu;
    return gpu;
}

// The reference may point into targets_, so it must not be kept across a push or pop.
const GlRenderer::Surface& GlRenderer::currentSurface() const {
    return targets_.empty() ? window_ : targets_.back();
}

void GlRenderer::bindSurface(const Surface& surface) {
    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    setClipAtTop(standIn_ && surface.framebuffer == standIn_->framebuffer);
    glViewport(0, 0, surface.width, surface.height);
    float sx = surface.worldWidth > 0 ? 2.f / surface.worldWidth : 0.f;
    float sy = surface.worldHeight > 0 ? 2.f / surface.worldHeight : 0.f;
    for (const Program* program : {&tinted_, &plain_}) {
        useProgram(*program);
        glUniform4f(program->projection, sx, sy, -1.f, -1.f);
    }
}

void GlRenderer::applyBlend(BlendFunc blend) {
    if (blendKnown_ && blend == appliedBlend_) return;
    if (blend == blend::kOpaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(blend.src, blend.dst, blend.keepsAlpha ? GL_ZERO : blend.src,
                            blend.keepsAlpha ? GL_ONE : blend.dst);
    }
    appliedBlend_ = blend;
    blendKnown_ = true;
}

void GlRenderer::beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) {
    flush();
    targets_.clear();
    inFrame_ = true;
    current_ = {};
    window_ = {};
    window_.framebuffer = windowFramebuffer_;
    window_.width = pixelWidth;
    window_.height = pixelHeight;
    // Exact fit: the whole design area stretched onto the window, x and y independently.
    bool hasDesign = design.width > 0 && design.height > 0;
    window_.worldWidth = hasDesign ? design.width : static_cast<float>(pixelWidth);
    window_.worldHeight = hasDesign ? design.height : static_cast<float>(pixelHeight);
    if (lost_) return;
    window_.framebuffer = windowStandIn(pixelWidth, pixelHeight);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // Blending is set afresh by the first batch of every flush.
    inUse_ = nullptr;
    bindSurface(window_);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::waitUntilDrawn() {
    if (!lost_) glFinish();
}

void GlRenderer::endFrame() {
    flush();
    if (!targets_.empty()) {
        warn("renderer: %zu render target(s) still pushed at the end of the frame",
             targets_.size());
        targets_.clear();
        if (!lost_) bindSurface(window_);
    }
    if (!lost_ && window_.framebuffer != windowFramebuffer_) showStandIn();
    inFrame_ = false;
    last_ = current_;
}

void GlRenderer::drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                           size_t count) {
    if (count == 0 || !quads) return;
    noteTargetDraw(texture, blend, quads, count);
    if (lost_) return;
    std::shared_ptr<GpuTexture> gpu = gpuFor(texture);
    while (count > 0) {
        if (pending_.size() == kMaxQuadsPerUpload) flush();
        size_t room = kMaxQuadsPerUpload - pending_.size();
        size_t take = std::min(room, count);
        if (batches_.empty() || batches_.back().texture != gpu ||
            !(batches_.back().blend == blend)) {
            batches_.push_back({gpu, blend, pending_.size(), 0});
        }
        batches_.back().quadCount += take;
        batches_.back().tinted = batches_.back().tinted || anyTinted(quads, take);
        pending_.insert(pending_.end(), quads, quads + take);
        quads += take;
        count -= take;
    }
}

void GlRenderer::flush() {
    if (pending_.empty()) return;
    if (lost_) {
        pending_.clear();
        batches_.clear();
        return;
    }
    // Drawing into a target may come before the first frame has set the state up, and an
    // opaque batch turns blending off: the first batch sets the blend afresh.
    blendKnown_ = false;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pending_.size() * sizeof(Quad)),
                 pending_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    constexpr GLsizei stride = sizeof(QuadVertex);
    glEnableVertexAttribArray(kPositionAttrib);
    glEnableVertexAttribArray(kTexCoordAttrib);
    glEnableVertexAttribArray(kColorAttrib);
    glVertexAttribPointer(kPositionAttrib, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, x)));
    glVertexAttribPointer(kTexCoordAttrib, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glVertexAttribPointer(kColorAttrib, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& batch : batches_) {
        // Lost from inside a call here: the rest is left undrawn.
        if (lost_) break;
        useProgram(batch.tinted ? tinted_ : plain_);
        glBindTexture(GL_TEXTURE_2D, batch.texture->texture);
        applyBlend(batch.blend);
        drawRun(batch.firstQuad, batch.quadCount);
        // A run counts once however it is cut: its texture and blend are what a draw costs.
        ++current_.drawCalls;
    }
    current_.quads += static_cast<int>(pending_.size());
    pending_.clear();
    batches_.clear();
}

// With 170 quads per draw, 400 quads from quad 10 go out as 170, 170 and 60, at byte offsets 120,
// 2160 and 4200. While an index buffer is bound, GL takes the pointer argument as such an offset.
void GlRenderer::drawRun(size_t firstQuad, size_t quadCount) const {
    for (size_t done = 0; done < quadCount; done += quadsPerDraw_) {
        size_t count = std::min(quadsPerDraw_, quadCount - done);
        size_t firstIndex = (firstQuad + done) * 6;
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(firstIndex * sizeof(uint16_t)));
    }
}

// A software rasterizer fills rectangles of a simple shader several times faster, but only in
// its own pixel order (blue first) and into a framebuffer with no depth or stencil buffer, and
// the game's window asks for both. There the window's frame is drawn into a colour-only stand-in
// of the window's size and order instead, with the clip origin at the top: the rasterizer then
// sees exactly the coordinates and edge rule it sees for the window (which holds its top row
// first), so the stand-in's pixels are the ones the window would get, in the window's layout,
// and a blit that turns it over copies them across as they are, as fast as memory. A quad drawn
// onto the window would cost as much as the frame. Elsewhere frames go straight to the window.
GLuint GlRenderer::windowStandIn(int width, int height) {
#ifdef __EMSCRIPTEN__
    (void)width, (void)height;
    return windowFramebuffer_;
#else
    // Only a window's own framebuffer (0) holds its top row first.
    if (!clipControl_ || windowFramebuffer_ != 0 || width <= 0 || height <= 0) {
        return windowFramebuffer_;
    }
    if (!windowChecked_ || windowChecked_->generation != *generation_) {
        glBindFramebuffer(GL_FRAMEBUFFER, windowFramebuffer_);
        GLint depth = 0, stencil = 0;
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        glGetIntegerv(GL_STENCIL_BITS, &stencil);
        windowChecked_ = WindowCheck{*generation_, depth > 0 || stencil > 0};
    }
    if (!windowChecked_->hasDepthOrStencil) return windowFramebuffer_;
    if (!standIn_ || standIn_->generation != *generation_ || standIn_->width != width ||
        standIn_->height != height) {
        standIn_ = newGpuTexture();
        standIn_->width = width;
        standIn_->height = height;
        glGenTextures(1, &standIn_->texture);
        glBindTexture(GL_TEXTURE_2D, standIn_->texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenFramebuffers(1, &standIn_->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, standIn_->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               standIn_->texture, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            standIn_.reset();
            clipControl_ = nullptr;  // not tried again
            return windowFramebuffer_;
        }
    }
    return standIn_->framebuffer;
#endif
}

uint32_t GlRenderer::standInFramebuffer() const {
    return standIn_ && standIn_->generation == *generation_ ? standIn_->framebuffer : ~0u;
}

void GlRenderer::setClipAtTop(bool atTop) {
#ifndef __EMSCRIPTEN__
    if (!clipControl_ || atTop == clipAtTop_) return;
    clipControl_(atTop ? GL_UPPER_LEFT_EXT : GL_LOWER_LEFT_EXT, GL_NEGATIVE_ONE_TO_ONE_EXT);
    clipAtTop_ = atTop;
#else
    (void)atTop;
#endif
}

// The window gets the stand-in's pixels, alpha included, row for row.
void GlRenderer::showStandIn() {
#ifndef __EMSCRIPTEN__
    const int w = window_.width, h = window_.height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, standIn_->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer_);
    glBlitFramebuffer(0, h, w, 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Reading the window back, or drawing outside a frame, goes on in the stand-in.
    glBindFramebuffer(GL_FRAMEBUFFER, currentSurface().framebuffer);
#endif
}

GlRenderer::Surface GlRenderer::surfaceOf(const std::shared_ptr<GpuTexture>& target) const {
    Surface surface;
    surface.target = target;
    surface.framebuffer = target->framebuffer;
    surface.width = target->width;
    surface.height = target->height;
    surface.worldWidth = static_cast<float>(target->width);
    surface.worldHeight = static_cast<float>(target->height);
    return surface;
}

void GlRenderer::pushTarget(const Texture& target) {
    flush();
    auto gpu = gpuFor(&target);
    if (!gpu->copy) {
        // Drawn nowhere: into the surface below, as before.
        warn("renderer: cannot draw into a %dx%d picture", target.width(), target.height());
        Surface surface = currentSurface();
        surface.target = nullptr;
        targets_.push_back(surface);
    } else {
        targets_.push_back(surfaceOf(gpu));
    }
    if (!lost_) bindSurface(targets_.back());
}

void GlRenderer::popTarget() {
    flush();
    if (targets_.empty()) return;
    if (!lost_) keepTargetCopy(targets_.back());
    targets_.pop_back();
    if (!lost_) bindSurface(currentSurface());
}

// Quads drawn into a target are kept with their picture, unless the picture is a target itself
// or held by nothing the copy could hold on to: then the target is read back instead.
void GlRenderer::noteTargetDraw(const Texture* texture, BlendFunc blend, const Quad* quads,
                                size_t count) {
    if (targets_.empty() || !targets_.back().target) return;
    GpuTexture& target = *targets_.back().target;
    TargetCopy& copy = *target.copy;
    copy.drawn = unite(copy.drawn, boundsOf(quads, count, target.width, target.height));
    if (copy.needsReadBack) return;
    std::shared_ptr<const Texture> source = texture ? texture->weak_from_this().lock() : nullptr;
    if (texture && (!source || texture->isTarget())) {
        copy.needsReadBack = true;
        copy.draws.clear();
        copy.quads = 0;
        return;
    }
    if (copy.draws.empty() || copy.draws.back().source != source ||
        !(copy.draws.back().blend == blend)) {
        copy.draws.push_back({std::move(source), blend, {}});
    }
    copy.draws.back().quads.insert(copy.draws.back().quads.end(), quads, quads + count);
    copy.quads += count;
}

// At the end of drawing into a target (its framebuffer is bound and everything flushed).
void GlRenderer::keepTargetCopy(const Surface& surface) {
    if (!surface.target || !surface.target->copy) return;
    TargetCopy& copy = *surface.target->copy;
    if (!copy.needsReadBack && copy.quads < kQuadsBeforeReadBack) return;
    const Texture::Drawn part = copy.drawn;
    std::vector<uint8_t> pixels;
    if (!isEmpty(part)) {
        pixels.resize(static_cast<size_t>(part.x1 - part.x0) * (part.y1 - part.y0) * 4);
        if (lost_ || !noLossReported()) return;
        glReadPixels(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
        // A context lost under the read gives nothing: the draws stay the copy.
        if (lost_ || !noLossReported()) return;
    }
    copy.readBack = part;
    copy.pixels = std::move(pixels);
    copy.draws.clear();
    copy.quads = 0;
    copy.needsReadBack = false;
}

void GlRenderer::clearTarget(const Texture& target, Color4F color) {
    flush();
    auto gpu = gpuFor(&target);
    if (!gpu->copy) return;
    // Cleared while lost, it comes back cleared.
    gpu->copy->clear(color);
    if (lost_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, gpu->framebuffer);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, currentSurface().framebuffer);
}

bool GlRenderer::readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                            int& height) {
    flush();
    if (lost_) return false;
    GLuint framebuffer = window_.framebuffer;
    width = window_.width;
    height = window_.height;
    if (target) {
        auto gpu = gpuFor(target);
        if (gpu == white_ || !gpu->framebuffer) return false;
        framebuffer = gpu->framebuffer;
        width = target->width();
        height = target->height();
    }
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, currentSurface().framebuffer);
    // GL reads the bottom row first; the window's stand-in holds the top row first, as the
    // window does.
    if (target || framebuffer != standInFramebuffer()) flipRows(rgba, width, height);
    return true;
}

}  // namespace engine
