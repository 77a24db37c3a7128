#include "engine/automation/Registry.h"

namespace engine {
namespace {

GlobalsProvider& provider() {
    static GlobalsProvider instance;
    return instance;
}

}  // namespace

void setGlobalsProvider(GlobalsProvider p) {
    provider() = std::move(p);
}

MemberList automationGlobals() {
    return provider() ? provider()() : MemberList{};
}

}  // namespace engine
