// Screenshots held against committed reference pictures: both reduced by the same box filter
// (the references stay small), then compared channel by channel, exactly: the same build on the
// same renderer draws the same pixels every time, so any difference is a change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace picturecompare {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

std::optional<Picture> loadPng(const std::string& file);
bool savePng(const std::string& file, const Picture& picture);

// Each `factor` × `factor` block becomes its mean; a ragged right or bottom edge is dropped.
Picture reduce(const Picture& picture, int factor);

struct Difference {
    bool sameSize = false;
    int worst = 0;        // the largest difference of one channel, 0..255
    double fraction = 0;  // of the pixels with any channel that differs
    Picture map;          // those pixels red, the rest the reference dimmed
    bool same() const { return sameSize && worst == 0; }
};
Difference compare(const Picture& actual, const Picture& reference);

}  // namespace picturecompare
