// A static method of the host activity, as the program that calls it names it (the game's are
// in scenekit/HostMethods.h). The engine names none of them: the simulated host answers the
// methods it is handed, and the command line takes their names for --host-missing.
#pragma once

#include <span>
#include <string_view>

namespace engine {

struct HostMethod {
    std::string_view name;
    std::string_view signature;  // "()V": a request; "()Z": a question
    // For a question, the option that makes the simulated host answer true; without one it
    // answers false.
    std::string_view yesOption = {};
};

using HostMethods = std::span<const HostMethod>;

}  // namespace engine
