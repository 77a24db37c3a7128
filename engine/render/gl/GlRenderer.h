// The OpenGL ES 2 renderer: premultiplied vertex colour times texture (the texture alone where
// every tint is opaque white), quads batched in one vertex buffer and drawn with a shared index
// buffer, one draw call per run of quads with the same texture and blend function (cut into
// pieces on a software rasterizer, still counted once). Needs a current GL ES 2 context while it
// lives. Render targets are framebuffers drawn like the window (their texture holds the bottom
// row first, so sprites showing them flip in y); readPixels returns rows top first for both.
//
// A GL context can be taken away at any time (a browser does it to a background tab or when
// memory runs short), and every GL object goes with it. The renderer then forgets every id it
// holds, without a GL call, and draws nothing; once a fresh context is current it makes its
// programs and buffers again, uploads each picture anew at its first draw (a page that gave its
// pixels back decodes them again through the picture's source), and fills each render target
// from a copy kept off the GPU: its colour at the last clear, a read-back of the part drawn
// since, and the draws sent after that read-back, replayed. Each GPU object carries the
// generation of the context it was made in; one of an older generation is dead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

class GlRenderer final : public Renderer {
  public:
    // Finds a GL extension's function by name (a window's GetProcAddress).
    using ProcLoader = void* (*)(const char* name);
    // nullptr (with one warning line) when the shader cannot be built. With a loader, a window
    // may be drawn through a stand-in (see windowStandIn).
    static std::unique_ptr<GlRenderer> create(ProcLoader loader = nullptr);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The framebuffer that stands for the window (0 on a real window; an offscreen
    // framebuffer in headless runs).
    void setDefaultFramebuffer(uint32_t framebuffer) { windowFramebuffer_ = framebuffer; }
    // Waits until the GPU has drawn everything sent, as a window's buffer swap does; a backend
    // without a swap calls it after each frame so that the driver does not queue frames.
    void waitUntilDrawn();
    void prepare(const Texture& texture) override { gpuFor(&texture); }
    uint32_t defaultFramebuffer() const { return windowFramebuffer_; }
    // The last frame was drawn into the window's stand-in and blitted (see windowStandIn).
    bool drewThroughStandIn() const { return window_.framebuffer == standInFramebuffer(); }

    void beginFrame(int pixelWidth, int pixelHeight, Size design, Color4F clear) override;
    void endFrame() override;
    void drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                   size_t count) override;
    void flush() override;
    void pushTarget(const Texture& target) override;
    void popTarget() override;
    void clearTarget(const Texture& target, Color4F color) override;
    bool readPixels(const Texture* target, std::vector<uint8_t>& rgba, int& width,
                    int& height) override;
    FrameStats stats() const override { return inFrame_ ? current_ : last_; }

    // The context and every GL object in it are gone: forgets them all, makes no GL call, and
    // draws nothing until restored. What is drawn into targets meanwhile is not kept.
    void contextLost();
    // A fresh context is current (give setDefaultFramebuffer its window first): makes every
    // GL object again and refills the render targets. False, still lost, when the context
    // cannot be used (lost again at once); it may be called again later.
    bool contextRestored();
    bool contextIsLost() const { return lost_; }
    // Bytes held off the GPU so that render targets survive a lost context.
    size_t targetCopyBytes() const;

    // Quads one vertex upload holds; longer runs are split.
    static constexpr size_t kMaxQuadsPerUpload = 16383;
    // A target's draws are kept until this many quads (80 bytes each) have piled up; then the
    // part drawn is read back at the end of the drawing instead, which stalls the GPU.
    static constexpr size_t kQuadsBeforeReadBack = 4096;

    struct GpuTexture;
    struct TargetCopy;

  private:
    GlRenderer() = default;
    bool init();
    // The programs, buffers and white picture of the current context.
    bool makeContextObjects();

    struct Batch {
        std::shared_ptr<GpuTexture> texture;
        BlendFunc blend;
        size_t firstQuad = 0;
        size_t quadCount = 0;
        // Some quad has a tint other than opaque white.
        bool tinted = false;
    };
    struct Program {
        uint32_t id = 0;
        int projection = -1;
    };
    // Where drawing goes: the window or a target, with its pixel size and projection.
    struct Surface {
        uint32_t framebuffer = 0;
        int width = 0;
        int height = 0;
        float worldWidth = 0;
        float worldHeight = 0;
        std::shared_ptr<GpuTexture> target;
    };

    std::shared_ptr<GpuTexture> gpuFor(const Texture* texture);
    std::shared_ptr<GpuTexture> newGpuTexture();
    std::shared_ptr<GpuTexture> upload(const Texture& texture);
    std::shared_ptr<GpuTexture> makeFramebuffer(const Texture& texture);
    // The texture and framebuffer of a target in the current context, cleared as it was last.
    void makeTargetObjects(GpuTexture& gpu);
    // A target of an older context made again from its copy.
    void restoreTarget(const std::shared_ptr<GpuTexture>& target);
    // Keeps what the surface's target was sent, or reads it back once there is enough.
    void noteTargetDraw(const Texture* texture, BlendFunc blend, const Quad* quads, size_t count);
    void keepTargetCopy(const Surface& surface);
    bool noLossReported();
    Surface surfaceOf(const std::shared_ptr<GpuTexture>& target) const;
    void bindSurface(const Surface& surface);
    const Surface& currentSurface() const;
    void applyBlend(BlendFunc blend);
    bool makeProgram(Program& program, const char* defines);
    void useProgram(const Program& program);
    // Draws quads of the bound vertex buffer with the current texture and blend.
    void drawRun(size_t firstQuad, size_t quadCount) const;
    // The framebuffer the window's frame is drawn into: the window's own, or its stand-in.
    uint32_t windowStandIn(int width, int height);
    uint32_t standInFramebuffer() const;
    void showStandIn();
    void setClipAtTop(bool atTop);

    uint64_t serial_ = 0;
    // The current context's generation, 0 once the renderer is gone; GPU objects hold a weak
    // reference, so a dead one is never deleted through a later context that reuses its id.
    std::shared_ptr<uint64_t> generation_;
    bool lost_ = false;
    bool lossReported_ = false;  // GL said the context is gone; the backend may not know yet
    std::vector<std::weak_ptr<GpuTexture>> liveTargets_;
    // Vertex colour times the picture, and the picture alone for untinted runs.
    Program tinted_;
    Program plain_;
    const Program* inUse_ = nullptr;
    uint32_t vertexBuffer_ = 0;
    uint32_t indexBuffer_ = 0;
    size_t quadsPerDraw_ = kMaxQuadsPerUpload;
    std::shared_ptr<GpuTexture> white_;
    uint32_t windowFramebuffer_ = 0;
    ProcLoader loader_ = nullptr;
    using ClipControl = void (*)(uint32_t origin, uint32_t depth);
    ClipControl clipControl_ = nullptr;  // set only where the stand-in works
    bool clipAtTop_ = false;
    struct WindowCheck {
        uint64_t generation = 0;
        bool hasDepthOrStencil = false;
    };
    std::optional<WindowCheck> windowChecked_;
    std::shared_ptr<GpuTexture> standIn_;

    std::vector<Quad> pending_;
    std::vector<Batch> batches_;
    Surface window_;
    std::vector<Surface> targets_;
    BlendFunc appliedBlend_{};
    bool blendKnown_ = false;
    bool inFrame_ = false;
    FrameStats current_;
    FrameStats last_;
};

}  // namespace engine
