// SHA-256 of a byte string, as 64 lowercase hex digits: the checksum the asset generator writes
// for every packaged file, so a damaged or swapped file is told from the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

std::string sha256Hex(const uint8_t* data, size_t size);

}  // namespace engine
