/*
 * Builds a field of bunnies from a seed, moves it one step at a time and paints the picture they
 * share. The constructor and step draw from one random_ sequence, so the order of the uniform
 * calls is part of the result: adding, dropping or swapping one changes the frames that follow.
 * The picture uses no random values.
 */
#include "bench/peers/Bunnies.h"

#include <algorithm>
#include <cmath>

namespace peers {

namespace {
constexpr float kGravity = 0.5f;
constexpr float kRight = static_cast<float>(kWindowWidth - kSpriteSize);
constexpr float kBottom = static_cast<float>(kWindowHeight - kSpriteSize);
}  // namespace

Bunnies::Bunnies(int count, uint64_t seed) : random_(seed) {
    bunnies_.resize(static_cast<size_t>(std::max(count, 0)));
    for (Bunny& b : bunnies_) {
        b.x = uniform(0, kRight);
        b.y = uniform(0, kBottom);
        b.vx = uniform(-5, 5);
        b.vy = uniform(-5, 5);
    }
}

// The divisor is 2^32: a draw of 2^31 gives 0.5, so uniform(-5, 5) returns 0.
float Bunnies::uniform(float low, float high) {
    return low + (high - low) * static_cast<float>(random_.next() / 4294967296.0);
}

void Bunnies::step() {
    for (Bunny& b : bunnies_) {
        b.x += b.vx;
        b.y += b.vy;
        b.vy += kGravity;
        if (b.x < 0 || b.x > kRight) {
            b.vx = -b.vx;
            b.x = std::clamp(b.x, 0.f, kRight);
        }
        // Gravity is already in vy here: a bunny landing with 10 leaves with between -8.5 and
        // -14.5.
        if (b.y > kBottom) {
            // A bounce that loses a little and sometimes jumps higher keeps the field busy.
            b.vy = -0.85f * b.vy - uniform(0, 6);
            b.y = kBottom;
        } else if (b.y < 0) {
            b.vy = 0;
            b.y = 0;
        }
    }
}

std::vector<uint8_t> bunnyPicture(bool premultiplied) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSpriteSize) * kSpriteSize * 4);
    const float centre = (kSpriteSize - 1) / 2.f;
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            float distance = std::hypot(x - centre, y - centre);
            // With centre at 15.5, a distance of 15 gives alpha 1, 15.5 gives 0.5 and 16 or more
            // gives 0, a rim one pixel wide.
            float alpha = std::clamp(centre + 0.5f - distance, 0.f, 1.f);
            float shade = 1.f - 0.5f * static_cast<float>(y) / kSpriteSize;
            float colour[3] = {1.f * shade, 0.6f * shade, 0.8f};
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kSpriteSize + x) * 4];
            for (int c = 0; c < 3; ++c) {
                float value = premultiplied ? colour[c] * alpha : colour[c];
                p[c] = static_cast<uint8_t>(std::lround(value * 255));
            }
            p[3] = static_cast<uint8_t>(std::lround(alpha * 255));
        }
    }
    return rgba;
}

}  // namespace peers
