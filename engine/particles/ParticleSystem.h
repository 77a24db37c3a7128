// A node that shows a particle emitter. Particles live in the node's own space, so they move,
// turn and scale with it. The node steps its emitter from its own every-frame timer and draws
// all particles in one batch of quads with the emitter's picture and blend function. A
// system that has stopped and run out of particles stays in the tree until it is removed.
// Like every node's timers, its timer ends when it leaves the tree: make a new system
// rather than moving one to another parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/nodes/Node.h"
#include "engine/particles/EmitterConfig.h"
#include "engine/particles/ParticleEmitter.h"
#include "engine/render/Renderer.h"

namespace engine {

// Our pictures are premultiplied, files give blend factors for straight alpha: a source
// factor GL_SRC_ALPHA becomes GL_ONE (the colour already carries its alpha), so the file's
// normal (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) draws as (ONE, ONE_MINUS_SRC_ALPHA) and additive
// (SRC_ALPHA, ONE) as (ONE, ONE). Every other factor is kept.
BlendFunc drawBlendFor(BlendFunc fileBlend);

class ParticleSystem : public Node {
  public:
    // A system from a packaged particle file; a missing or damaged one is reported once and
    // gives the default emitter.
    static std::shared_ptr<ParticleSystem> create(const std::string& plistFile);
    static std::shared_ptr<ParticleSystem> createWithConfig(EmitterConfig config);
    explicit ParticleSystem(EmitterConfig config);

    const char* nodeClass() const override { return "Particles"; }

    void stopSystem() { emitter_.stop(); }
    bool isActive() const { return emitter_.isActive(); }
    size_t particleCount() const { return emitter_.particles().size(); }
    const std::vector<Particle>& particles() const { return emitter_.particles(); }
    const EmitterConfig& config() const { return emitter_.config(); }
    const std::shared_ptr<Texture>& texture() const { return config().texture; }

    void draw(DrawContext& ctx, const Transform& nodeToWorld) override;

  private:
    void startUpdating();
    Quad makeQuad(const Particle& p, const Transform& nodeToWorld) const;

    ParticleEmitter emitter_;
    std::vector<Quad> quads_;  // reused from frame to frame
};

}  // namespace engine
