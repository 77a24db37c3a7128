// Chooses the picture an emitter draws: the PNG embedded in its file when that decodes, else
// the packaged picture it names (a placeholder when missing), else a built-in soft white dot.
#pragma once

#include <memory>
#include <string>

#include "engine/particles/EmitterConfig.h"

namespace engine {

// fileName is the particle file, for the warning about a damaged embedded picture and to
// find a picture named next to it.
std::shared_ptr<Texture> resolveEmitterTexture(const EmitterConfig& config,
                                               const std::string& fileName);

// A 32×32 white dot fading to transparent at its rim, premultiplied; shared.
std::shared_ptr<Texture> softDotTexture();

}  // namespace engine
