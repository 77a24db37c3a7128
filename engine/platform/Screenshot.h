// Screenshots: RGBA8 pixels (row 0 at the top, as the renderer reads them) written as PNG.
// The pixels go out as they are, premultiplied; window frames are opaque, so that is exact.
// Depends on stb_image_write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// False (with one warning line naming the file) when the picture cannot be written. With
// `writeProblem`, a file that could not be written to its end (a full disk) is said there
// instead, for a caller that reports it itself.
bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width,
              int height, std::string* writeProblem = nullptr);

}  // namespace engine
