// The simulation behind a particle system, free of nodes and drawing: spawns particles at
// maxParticles / particleLifespan per second and moves them in the emitter's own space, by
// gravity (velocity, gravity, radial and tangential acceleration) or radially (circling the
// origin while the radius goes from maxRadius to minRadius). Each step first ages and moves
// the living particles, then spawns; random numbers come only from the Random passed in.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Random.h"
#include "engine/math/Geometry.h"
#include "engine/particles/EmitterConfig.h"

namespace engine {

struct Particle {
    Vec2 position;  // relative to the emitter's origin
    float timeToLive = 0;
    Color4F color, colorPerSecond;  // straight alpha
    float size = 0, sizePerSecond = 0;
    float rotation = 0, rotationPerSecond = 0;  // degrees, clockwise

    // Gravity mode.
    Vec2 velocity;
    float radialAcceleration = 0, tangentialAcceleration = 0;
    // Radial mode.
    float angle = 0, anglePerSecond = 0;  // radians, counter-clockwise
    float radius = 0, radiusPerSecond = 0;
};

class ParticleEmitter {
  public:
    explicit ParticleEmitter(EmitterConfig config);
    const EmitterConfig& config() const { return config_; }

    void update(double dt, Random& random);
    // Stops spawning; living particles run out their lives.
    void stop() { active_ = false; }
    bool isActive() const { return active_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // Particles per second; zero when the lifespan is zero.
    double emissionRate() const;

  private:
    void advance(Particle& p, float dt) const;
    void emit(double dt, Random& random);
    Particle spawn(Random& random) const;

    EmitterConfig config_;
    std::vector<Particle> particles_;
    double elapsed_ = 0;
    double pending_ = 0;  // particles owed by the rate, not spawned yet
    bool active_ = true;
};

}  // namespace engine
