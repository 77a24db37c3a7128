// Picture bytes as a packaged picture's reach the decoder: any input is refused or decoded within
// the size limit, never read past its end.
#include <cstddef>
#include <cstdint>

#include "engine/assets/TextureCache.h"
#include "tests/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceEventLines();
    auto texture = engine::TextureCache::decodePng("fuzz.png", data, size);
    if (texture && (texture->width() > engine::TextureCache::kMaxSide ||
                    texture->height() > engine::TextureCache::kMaxSide)) {
        __builtin_trap();
    }
    return 0;
}
