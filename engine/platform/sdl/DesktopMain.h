// The desktop game: a resizable SDL2 window with a GL ES 2 context, SDL_mixer sound, the
// simulated host and the player's settings file, run in real time. Minimising the window
// sends the application to the background; closing it (or SIGTERM) ends the run cleanly.
// With --record the session is written as a script: every frame is then 1/fps of the clock
// (paced to real time), the settings start from the defaults in memory, and the sound gives
// the headless runner's event lines.
// Depends on SDL2, SDL_mixer, the GL renderer and the engine.
#pragma once

#include "engine/platform/Platform.h"

namespace engine {

// Returns the exit status: 0 when the window is closed, 1 when no window could be made,
// 2 for a bad option or a --record file that cannot be written (before the window opens).
int runDesktop(int argc, char** argv, const AppEntry& entry);

}  // namespace engine
