// What a particle emitter does, read from a particle-designer property list. Every field has
// a default, so EmitterConfig{} is a working emitter (fading soft white dots in one place)
// and a file only needs the keys it changes. Angles are degrees; the emission angle turns
// counter-clockwise from +x (90 is straight up), particle rotation clockwise as nodes turn.
// Variances spread a value evenly over value ± variance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

enum class EmitterType { Gravity = 0, Radial = 1 };

struct EmitterConfig {
    // --- emission ---
    int maxParticles = 50;  // alive at once; also sets the rate with particleLifespan
    float duration = -1;    // seconds of emission; -1 (any negative) emits until stopped
    EmitterType emitterType = EmitterType::Gravity;
    float angle = 0, angleVariance = 0;
    float particleLifespan = 1, particleLifespanVariance = 0;  // seconds
    // Where particles start, around the node's origin (the file's sourcePosition is ignored:
    // the node's position places the emitter).
    float sourcePositionVariancex = 0, sourcePositionVariancey = 0;

    // --- gravity mode ---
    float speed = 0, speedVariance = 0;                                    // units per second
    float gravityx = 0, gravityy = 0;                                      // units per second²
    float radialAcceleration = 0, radialAccelerationVariance = 0;          // away from the origin
    float tangentialAcceleration = 0, tangentialAccelerationVariance = 0;  // counter-clockwise

    // --- radial mode: particles circle the origin, the radius going from max to min ---
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees per second

    // --- look ---
    float startParticleSize = 32, startParticleSizeVariance = 0;
    float finishParticleSize = -1, finishParticleSizeVariance = 0;  // -1: stays the start size
    // Straight (not premultiplied) colours, components 0..1.
    Color4F startColor{1, 1, 1, 1}, startColorVariance{};
    Color4F finishColor{1, 1, 1, 0}, finishColorVariance{};
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    // As the file gives it, for straight-alpha pictures; see drawBlendFor in ParticleSystem.h.
    BlendFunc blendFunc{blend::kSrcAlpha, blend::kOneMinusSrcAlpha};

    // --- picture ---
    std::string textureFileName;   // a packaged picture, "" for none
    std::string textureImageData;  // base64 of a gzip- or zlib-compressed PNG, "" for none
    // The picture to draw; parseEmitterConfig fills it in, and a system made from a config
    // without one resolves it from the two fields above.
    std::shared_ptr<Texture> texture;
};

// Reads a particle file's bytes. A malformed file gives the defaults; a key with a bad value
// (wrong type, NaN, a negative count, an unknown blend factor) keeps its default. Either is
// reported in one warning line naming the file. Missing keys keep their defaults silently.
EmitterConfig parseEmitterConfig(const std::string& fileName, const std::vector<uint8_t>& bytes);

}  // namespace engine
