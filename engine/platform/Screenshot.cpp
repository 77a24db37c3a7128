/*
 * Encodes RGBA8 pixels to PNG in memory through stb's callback, then hands the finished bytes to
 * writeFileFully, so a picture that cannot be encoded never touches the target file.
 */
#include "engine/platform/Screenshot.h"

#include <stb/stb_image_write.h>

#include "engine/base/SafeFile.h"
#include "engine/log/Log.h"

namespace engine {

bool writePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width,
              int height, std::string* writeProblem) {
    std::string name = file.string();
    // The sizes are widened before they are multiplied, so the product is not computed in int. A
    // 2x3 picture needs 24 bytes; bytes beyond that are ignored.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        warn("screenshot not written: %s (no %dx%d picture)", name.c_str(), width, height);
        return false;
    }
    // Encoded in memory, then written with every write checked: stb's own file writer says
    // nothing of a disk that fills up.
    std::vector<uint8_t> png;
    // stb takes a plain function pointer, so the lambda captures nothing and reaches the vector
    // through `to`.
    auto append = [](void* to, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(to)->insert(
            static_cast<std::vector<uint8_t>*>(to)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        warn("screenshot not written: %s (cannot encode the picture)", name.c_str());
        return false;
    }
    std::string problem = writeFileFully(file, png.data(), png.size());
    if (problem.empty()) return true;
    // Only a failed write is reported here; the two failures above warn and leave *writeProblem
    // untouched.
    if (writeProblem) {
        *writeProblem = problem;
    } else {
        warn("screenshot not written: %s (%s)", name.c_str(), problem.c_str());
    }
    return false;
}

}  // namespace engine
