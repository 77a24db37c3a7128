// What the game tells the automation interface about itself: its global state (the selected
// finger and bandage, the music switch, ...) as named scalars, read at every dump.
// Depends only on the node layer's Member type; the game registers its provider at launch.
#pragma once

#include <functional>

#include "engine/nodes/Layer.h"

namespace engine {

using GlobalsProvider = std::function<MemberList()>;

// Replaces the provider; an empty function makes "globals" an empty object.
void setGlobalsProvider(GlobalsProvider provider);
// The game's globals now, or nothing when no provider is registered.
MemberList automationGlobals();

}  // namespace engine
