#include "engine/render/Texture.h"

#include <atomic>

namespace engine {

static uint64_t nextTextureId() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
                 bool placeholder)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      pixels_(std::move(pixels)),
      placeholder_(placeholder),
      id_(nextTextureId()) {}

std::shared_ptr<Texture> Texture::makeTarget(int width, int height) {
    auto texture = std::make_shared<Texture>("", width, height, std::vector<uint8_t>{});
    texture->target_ = true;
    return texture;
}

std::shared_ptr<Texture> Texture::makeRegion(std::string name, int width, int height,
                                             PageRegion region, bool opaque) {
    auto texture =
        std::make_shared<Texture>(std::move(name), width, height, std::vector<uint8_t>{});
    texture->region_ = std::make_shared<const PageRegion>(std::move(region));
    texture->opaque_ = opaque;
    return texture;
}

}  // namespace engine
