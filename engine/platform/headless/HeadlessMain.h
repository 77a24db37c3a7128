// The headless runner: the game on a virtual clock with no window, driven by an automation
// script (a file, or standard input as it arrives), rendering offscreen through EGL for
// screenshots, with recording audio and a simulated host. automation.md is its manual.
// It is the null backend (null/NullMain.h) with an offscreen GL context to draw into.
// Depends on the null backend, the GL renderer and EGL.
#pragma once

#include "engine/platform/Platform.h"

namespace engine {

// Runs the application as the options say and returns the exit status: 0 at the end of the
// script or on quit, 2 for a bad option or script line; --help prints the usage and returns 0.
// When the game ends the application the process leaves from inside the frame with the game's
// status.
int runHeadless(int argc, char** argv, const AppEntry& entry);

}  // namespace engine
