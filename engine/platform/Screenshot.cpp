/*
 * Checks that the buffer can hold the picture before handing it to the PNG writer; either failure
 * is logged and returned as false.
 */
#include "engine/platform/Screenshot.h"

#include <stb/stb_image_write.h>

#include "engine/log/Log.h"

namespace engine {

bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width,
              int height) {
    std::string name = file.string();
    // Signs are tested first, as a negative size would turn huge in the cast.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        warn("screenshot not written: %s (no %dx%d picture)", name.c_str(), width, height);
        return false;
    }
    if (!stbi_write_png(name.c_str(), width, height, 4, rgba.data(), width * 4)) {
        warn("screenshot not written: %s (cannot write the file)", name.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
