/*
 * Steps a particle emitter from a node timer and turns its living particles into one batch of
 * quads. The create functions settle the picture, build the node and start its timer; each tick
 * then advances the emitter, and draw only reads the particles that the last tick left.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/assets/AssetLocator.h"
#include "engine/nodes/NodeServices.h"
#include "engine/particles/EmitterTexture.h"

namespace engine {

namespace {

// Clamping first keeps the cast within 0..255; 0.5 gives 127.5, which rounds to 128.
uint8_t toByte(float unit) {
    return static_cast<uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255));
}

Color4B premultiplied(Color4F c, float opacity) {
    float a = std::clamp(c.a, 0.0f, 1.0f) * opacity;
    return {toByte(c.r * a), toByte(c.g * a), toByte(c.b * a), toByte(a)};
}

}  // namespace

BlendFunc drawBlendFor(BlendFunc fileBlend) {
    if (fileBlend.src == blend::kSrcAlpha) fileBlend.src = blend::kOne;
    return fileBlend;
}

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    auto bytes = assets().read(plistFile);
    if (!bytes) return createWithConfig(EmitterConfig{});
    return createWithConfig(parseEmitterConfig(plistFile, *bytes));
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithConfig(EmitterConfig config) {
    // The picture must be settled here, as the emitter's config is read-only from outside once
    // built.
    if (!config.texture) config.texture = resolveEmitterTexture(config, "particles");
    auto system = std::make_shared<ParticleSystem>(std::move(config));
    // The constructor starts no timer, so a system made without this call never steps.
    system->startUpdating();
    return system;
}

ParticleSystem::ParticleSystem(EmitterConfig config) : emitter_(std::move(config)) {}

void ParticleSystem::startUpdating() {
    // Interval 0: every frame, after input and before actions.
    schedule(
        [this] {
            NodeServices& s = nodeServices();
            emitter_.update(s.lastDt(), s.random());
        },
        0, "particles");
}

void ParticleSystem::draw(DrawContext& ctx, const Transform& nodeToWorld) {
    if (!ctx.renderer || particles().empty()) return;
    quads_.clear();
    for (const Particle& p : particles()) quads_.push_back(makeQuad(p, nodeToWorld));
    ctx.renderer->drawQuads(texture().get(), drawBlendFor(config().blendFunc), quads_.data(),
                            quads_.size());
}

Quad ParticleSystem::makeQuad(const Particle& p, const Transform& nodeToWorld) const {
    float half = p.size / 2;
    // Clockwise rotation with y up: the x axis turns towards -y.
    float radians = p.rotation * std::numbers::pi_v<float> / 180;
    float cosR = std::cos(radians), sinR = std::sin(radians);
    // Maps the unit square to the particle: size 32 turned by 90 degrees sends corner direction
    // (1, 0) to (0, -16), then adds the position.
    Transform local{cosR * half, -sinR * half, sinR * half,
                    cosR * half, p.position.x, p.position.y};
    Transform toWorld = nodeToWorld * local;
    Color4B color = premultiplied(p.color, opacity() / 255.0f);
    constexpr Vec2 kCorners[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // v is 0 at the picture's top row, so the upper corners take 0.
    constexpr Vec2 kUvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        Vec2 world = toWorld.apply(kCorners[i]);
        quad.corners[i] = {world.x, world.y, kUvs[i].x, kUvs[i].y, color};
    }
    return quad;
}

}  // namespace engine
