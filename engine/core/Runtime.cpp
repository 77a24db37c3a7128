/*
 * Creates the one runtime on first access and hands out references to its parts, which
 * resetRuntime() invalidates.
 */
#include "engine/core/Runtime.h"

#include <utility>

namespace engine {
namespace {

Runtime* g_runtime = nullptr;

}  // namespace

Runtime& runtime() {
    if (!g_runtime) g_runtime = new Runtime();
    return *g_runtime;
}

void resetRuntime() {
    Runtime* old = g_runtime;
    g_runtime = new Runtime();
    delete old;
}

Engine& engine() {
    return *runtime().engine;
}

void installEngine(std::unique_ptr<Engine> e) {
    // Holds the old engine until the new one is in place, so destructors calling engine() reach
    // the new one.
    std::unique_ptr<Engine> old = std::exchange(runtime().engine, std::move(e));
}

EventLog& events() {
    return runtime().events;
}

AssetLocator& assets() {
    return runtime().assets;
}

TextureCache& textures() {
    return runtime().textures;
}

}  // namespace engine
