#include "engine/host/JavaBridge.h"

namespace engine {

// Defined here so the vtable lives in one translation unit.
JavaBridge::~JavaBridge() = default;

}  // namespace engine
