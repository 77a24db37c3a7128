// What the process holds once, in one place: the engine, the event log, the asset folder, the
// picture cache and the provider of the dump's globals. Code reaches them through engine(),
// events(), assets(), textures() and setGlobalsProvider(); they are made together on first use
// and live for the whole process (nodes reach the engine from their destructors, so nothing of
// it is destroyed at exit). Tests start from a fresh one with resetRuntime().
#pragma once

#include "engine/assets/AssetLocator.h"
#include "engine/assets/TextureCache.h"
#include "engine/automation/Registry.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

namespace engine {

struct Runtime {
    EventLog events;
    AssetLocator assets;
    TextureCache textures;
    GlobalsProvider globals;
    // Last, so it goes first: its scenes hold pictures of the cache.
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

// The process's runtime.
Runtime& runtime();

// Replaces the whole runtime by a new one with every default: a new engine, the event log
// writing to standard output at time 0, the built-in asset folder, an empty picture cache and
// no globals. The old one is destroyed after the new one is in place, so whatever its
// destructors reach is already the new runtime.
void resetRuntime();

}  // namespace engine
