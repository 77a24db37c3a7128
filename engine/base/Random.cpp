#include "engine/base/Random.h"

namespace engine {

// splitmix64 seeding into a PCG-style xorshift-multiply output; small, fast, portable.
void Random::reseed(uint64_t seed) {
    state_ = seed;
}

uint32_t Random::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z >> 32);
}

}  // namespace engine
