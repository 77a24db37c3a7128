/*
 * Simulates the particles of one emitter. Each update ages and moves the living particles, removes
 * the expired ones and then emits new ones, so a new particle first moves in the following update.
 * spawn makes the random draws and turns start and end values into rates per second, which advance
 * then applies without further randomness. The draws come from the caller's generator in a fixed
 * order, so adding, dropping or moving one changes what the same random sequence produces.
 */
#include "engine/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace engine {

namespace {

// Frame times add up to durations with rounding error; this much early still counts.
constexpr double kTimeTolerance = 1e-6;

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180;

// Uniform over [-1, 1].
float spread(Random& random) {
    // A draw of 0 gives -1 and one of 4294967295 gives 1.
    return static_cast<float>(random.next() / 4294967295.0 * 2.0 - 1.0);
}

// Draws even when the variance is 0, so setting a variance to 0 does not shift the draws that
// follow.
float vary(float value, float variance, Random& random) {
    return value + variance * spread(random);
}

Color4F varyColor(Color4F c, Color4F v, Random& random) {
    auto channel = [&](float value, float variance) {
        return std::clamp(vary(value, variance, random), 0.0f, 1.0f);
    };
    // Separate statements: the order of the draws must not depend on the compiler.
    Color4F out;
    out.r = channel(c.r, v.r);
    out.g = channel(c.g, v.g);
    out.b = channel(c.b, v.b);
    out.a = channel(c.a, v.a);
    return out;
}

// A zero vector stays zero instead of dividing by zero: a particle exactly on the origin gets no
// radial or tangential push.
Vec2 normalized(Vec2 v) {
    float length = v.length();
    return length > 0 ? v * (1 / length) : Vec2{};
}

}  // namespace

// Reserves the full capacity at once, so emission need not reallocate; a negative maximum counts
// as 0.
ParticleEmitter::ParticleEmitter(EmitterConfig config) : config_(std::move(config)) {
    particles_.reserve(static_cast<size_t>(std::max(config_.maxParticles, 0)));
}

// Spreads maxParticles over one mean lifespan: 50 particles living 2 seconds give 25 per second. A
// lifespan of 0 or less gives no emission rather than a division by zero.
double ParticleEmitter::emissionRate() const {
    if (config_.particleLifespan <= 0) return 0;
    return config_.maxParticles / static_cast<double>(config_.particleLifespan);
}

void ParticleEmitter::update(double dt, Random& random) {
    auto step = static_cast<float>(dt);
    for (Particle& p : particles_) {
        p.timeToLive -= step;
        // An expired particle is not moved, as the erase below uses the same limit and removes it.
        if (p.timeToLive > kTimeTolerance) advance(p, step);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= kTimeTolerance; });
    if (active_) emit(dt, random);
}

void ParticleEmitter::emit(double dt, Random& random) {
    elapsed_ += dt;
    // Fractions carry over between frames: at 50 per second and a dt of 0.016, the first frame
    // holds 0.8 and emits nothing, the second reaches 1.6, emits one and keeps 0.6.
    pending_ += dt * emissionRate();
    auto capacity = static_cast<size_t>(std::max(config_.maxParticles, 0));
    while (pending_ >= 1 - kTimeTolerance && particles_.size() < capacity) {
        particles_.push_back(spawn(random));
        pending_ -= 1;
    }
    // A full system does not save up particles to release in a burst later.
    if (particles_.size() >= capacity) pending_ = std::min(pending_, 1.0);
    // Checked after emitting, so the step that reaches the duration still releases its particles.
    // Clearing active_ ends only emission; living particles play out, and a negative duration does
    // not end it.
    if (config_.duration >= 0 && elapsed_ >= config_.duration - kTimeTolerance) active_ = false;
}

Particle ParticleEmitter::spawn(Random& random) const {
    const EmitterConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(vary(c.particleLifespan, c.particleLifespanVariance, random), 0.0f);
    // Divisor for the rates below, kept above zero for a particle whose lifespan came out as 0.
    float life = std::max(p.timeToLive, 1e-6f);
    // Braces evaluate left to right, so x is drawn before y.
    p.position = {c.sourcePositionVariancex * spread(random),
                  c.sourcePositionVariancey * spread(random)};

    p.color = varyColor(c.startColor, c.startColorVariance, random);
    Color4F end = varyColor(c.finishColor, c.finishColorVariance, random);
    p.colorPerSecond = {(end.r - p.color.r) / life, (end.g - p.color.g) / life,
                        (end.b - p.color.b) / life, (end.a - p.color.a) / life};

    p.size = std::max(vary(c.startParticleSize, c.startParticleSizeVariance, random), 0.0f);
    // Exactly -1 keeps the start size and makes no random draw; other negative results become 0.
    float endSize =
        c.finishParticleSize == -1
            ? p.size
            : std::max(vary(c.finishParticleSize, c.finishParticleSizeVariance, random), 0.0f);
    p.sizePerSecond = (endSize - p.size) / life;

    p.rotation = vary(c.rotationStart, c.rotationStartVariance, random);
    float endRotation = vary(c.rotationEnd, c.rotationEndVariance, random);
    p.rotationPerSecond = (endRotation - p.rotation) / life;

    float direction = vary(c.angle, c.angleVariance, random) * kRadiansPerDegree;
    if (c.emitterType == EmitterType::Gravity) {
        float speed = vary(c.speed, c.speedVariance, random);
        p.velocity = Vec2{std::cos(direction), std::sin(direction)} * speed;
        p.radialAcceleration = vary(c.radialAcceleration, c.radialAccelerationVariance, random);
        p.tangentialAcceleration =
            vary(c.tangentialAcceleration, c.tangentialAccelerationVariance, random);
    } else {
        // Radial particles are placed by angle and radius alone, so the position set above is
        // replaced below.
        p.angle = direction;
        p.radius = vary(c.maxRadius, c.maxRadiusVariance, random);
        float endRadius = vary(c.minRadius, c.minRadiusVariance, random);
        // A radius going from 100 to 20 over 2 seconds changes by -40 per second.
        p.radiusPerSecond = (endRadius - p.radius) / life;
        p.anglePerSecond =
            vary(c.rotatePerSecond, c.rotatePerSecondVariance, random) * kRadiansPerDegree;
        p.position = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    return p;
}

void ParticleEmitter::advance(Particle& p, float dt) const {
    if (config_.emitterType == EmitterType::Gravity) {
        // Positions are relative to the emitter's origin, so their direction is the radial axis.
        // Turning it 90 degrees counter-clockwise gives the tangential one: (1, 0) becomes (0, 1).
        Vec2 radial = normalized(p.position);
        Vec2 tangential{-radial.y, radial.x};
        Vec2 acceleration = Vec2{config_.gravityx, config_.gravityy} +
                            radial * p.radialAcceleration + tangential * p.tangentialAcceleration;
        // Velocity changes first and the move uses the new value; swapping the two lines would
        // alter every accelerated path.
        p.velocity = p.velocity + acceleration * dt;
        p.position = p.position + p.velocity * dt;
    } else {
        p.angle += p.anglePerSecond * dt;
        p.radius += p.radiusPerSecond * dt;
        p.position = Vec2{std::cos(p.angle), std::sin(p.angle)} * p.radius;
    }
    // No clamp is needed for a colour running evenly between two ends that varyColor has already
    // clamped.
    p.color.r += p.colorPerSecond.r * dt;
    p.color.g += p.colorPerSecond.g * dt;
    p.color.b += p.colorPerSecond.b * dt;
    p.color.a += p.colorPerSecond.a * dt;
    p.size = std::max(p.size + p.sizePerSecond * dt, 0.0f);
    p.rotation += p.rotationPerSecond * dt;
}

}  // namespace engine
