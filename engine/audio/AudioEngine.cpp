#include "engine/audio/AudioEngine.h"

namespace engine {

// Defined here so the vtable lives in one translation unit.
AudioEngine::~AudioEngine() = default;

}  // namespace engine
