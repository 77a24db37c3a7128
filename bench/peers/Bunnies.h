// What every contestant draws: N sprites of one 32x32 picture bouncing in a 768x1024 window,
// stepped once a frame from the same seed, so each renderer draws exactly the same frames.
// Positions are in window pixels, y down, top-left corner of the sprite.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Random.h"

namespace peers {

inline constexpr int kWindowWidth = 768;
inline constexpr int kWindowHeight = 1024;
inline constexpr int kSpriteSize = 32;

struct Bunny {
    float x = 0, y = 0;
    float vx = 0, vy = 0;
};

class Bunnies {
  public:
    Bunnies(int count, uint64_t seed);
    void step();
    const std::vector<Bunny>& all() const { return bunnies_; }
    int count() const { return static_cast<int>(bunnies_.size()); }

  private:
    float uniform(float low, float high);

    engine::Random random_;
    std::vector<Bunny> bunnies_;
};

// The picture, RGBA8 rows top first: a soft-edged disc, so blending and filtering both work.
std::vector<uint8_t> bunnyPicture(bool premultiplied);

}  // namespace peers
