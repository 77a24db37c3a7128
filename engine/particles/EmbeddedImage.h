// Unpacks pictures embedded in particle files: base64 text of a gzip- or zlib-compressed PNG.
// Pure byte functions with no engine state, so damaged data fails cleanly: an empty result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::particles {

// Standard base64 (whitespace ignored, padding optional); nothing on any other character.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

// Inflates a gzip or zlib stream (told apart by its header); nothing when damaged, truncated
// or larger than maxOutput.
std::optional<std::vector<uint8_t>> inflateCompressed(const std::vector<uint8_t>& packed,
                                                      size_t maxOutput = 64u << 20);

// The PNG bytes of an embedded picture; a PNG stored without compression is taken as it is.
std::optional<std::vector<uint8_t>> unpackEmbeddedImage(std::string_view base64);

}  // namespace engine::particles
