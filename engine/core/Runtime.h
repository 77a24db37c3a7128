// What the process holds once: the engine, the event log, the asset folder, the picture cache
// and the provider of the dump's globals. Code reaches them through engine(), events(),
// assets(), textures() and setGlobalsProvider(); each is made on first use by the folder that
// declares it and lives for the whole process (nodes reach the engine from their destructors,
// so nothing of it is destroyed at exit). Tests start from a fresh one with resetRuntime().
#pragma once

#include <functional>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Layer.h"

namespace engine {

// What the game tells the automation dump about itself (engine/automation/Registry.h).
using GlobalsProvider = std::function<MemberList()>;
// Replaces the provider; an empty function makes "globals" an empty object.
void setGlobalsProvider(GlobalsProvider provider);
// The game's globals now, or nothing when no provider is registered.
MemberList automationGlobals();

// Replaces the whole runtime by a new one with every default: a new engine, the event log
// writing to standard output at time 0, the built-in asset folder, an empty picture cache and
// no globals. The old one is destroyed after the new one is in place, so whatever its
// destructors reach is already the new runtime.
void resetRuntime();

}  // namespace engine
