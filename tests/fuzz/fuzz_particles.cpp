// Particle-file bytes as a packaged particle file's reach the reader, and the emitter it gives
// runs for a second: a damaged file gives defaults for what it spoils, never undefined
// behaviour in the reader, the embedded picture's decoding or the simulation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/TextureCache.h"
#include "engine/base/Random.h"
#include "engine/particles/EmitterConfig.h"
#include "engine/particles/ParticleEmitter.h"
#include "tests/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceEventLines();
    auto config = engine::parseEmitterConfig("fuzz.plist", std::vector<uint8_t>(data, data + size));
    engine::ParticleEmitter emitter(std::move(config));
    engine::Random random;
    for (int frame = 0; frame < 60; ++frame) emitter.update(1.0 / 60, random);
    // Pictures named by the file are cached by name; a fuzzer names a new one every run.
    engine::textures().clear();
    return 0;
}
