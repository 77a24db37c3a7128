// A renderer that draws nothing and keeps every batch it is given, for tests of what nodes draw.
#pragma once

#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

// Keeps every batch it is given.
class RecordingRenderer : public Renderer {
  public:
    void beginFrame(int, int, Size, Color4F) override { ++framesBegun; }
    void endFrame() override { ++framesEnded; }
    void flush() override {}
    void pushTarget(const Texture&) override {}
    void popTarget() override {}
    void clearTarget(const Texture&, Color4F) override {}
    bool readPixels(const Texture*, std::vector<uint8_t>&, int&, int&) override { return false; }
    FrameStats stats() const override { return {}; }

    struct Batch {
        const Texture* texture;
        BlendFunc blend;
        std::vector<Quad> quads;
    };
    void drawQuads(const Texture* texture, BlendFunc blend, const Quad* quads,
                   size_t count) override {
        batches.push_back({texture, blend, {quads, quads + count}});
    }
    size_t quadsReceived() const {
        size_t total = 0;
        for (const Batch& batch : batches) total += batch.quads.size();
        return total;
    }
    std::vector<Batch> batches;
    int framesBegun = 0, framesEnded = 0;
};

}  // namespace engine
