/*
 * Keeps the game's globals callback in the shared runtime and calls it whenever the globals are
 * requested.
 */
#include "engine/automation/Registry.h"

#include "engine/core/Runtime.h"

namespace engine {

void setGlobalsProvider(GlobalsProvider p) {
    runtime().globals = std::move(p);
}

MemberList automationGlobals() {
    const GlobalsProvider& provider = runtime().globals;
    return provider ? provider() : MemberList{};
}

}  // namespace engine
