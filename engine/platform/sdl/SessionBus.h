// Where the desktop's D-Bus session bus is, settled before SDL starts its video. SDL's D-Bus
// client asks for the session bus; with none named and no per-user bus socket, the D-Bus library
// forks and waits for a launcher (dbus-launch), even where there is none to run, and that wait
// came before the window's first frame. Where the launch can only fail, the bus is named as
// disabled, which fails at once: the outcome is the same, no bus, without the wait.
// Depends on nothing but the process's environment.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

// The environment a decision reads: a variable's value, or null.
using Lookup = std::function<const char*(const char* name)>;

// The address to set DBUS_SESSION_BUS_ADDRESS to, or nothing to leave it be: nothing when it is
// set, when XDG_RUNTIME_DIR holds the user's bus socket, or when a dbus-launch the library would
// run is there (in its own folder, `bindir`, or on PATH).
std::optional<std::string> sessionBusAddress(const Lookup& environment,
                                             const std::string& bindir = "/usr/bin");

// Sets it in this process where sessionBusAddress says so. Before any thread starts.
void settleSessionBus();

}  // namespace engine
