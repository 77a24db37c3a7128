// The game's one source of randomness: a seedable uniform 32-bit generator.
// Same seed, same sequence, on every platform.
#pragma once

#include <cstdint>

namespace engine {

class Random {
  public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // Uniform over the full 32-bit range [0, 4294967295].
    uint32_t next();

  private:
    uint64_t state_ = 0;
};

}  // namespace engine
