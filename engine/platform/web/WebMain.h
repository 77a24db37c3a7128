// The browser game: a WebGL 1 canvas, Web Audio, the player's settings on IndexedDB and the
// simulated host (no advertisements), run on requestAnimationFrame with the measured frame
// time. Given --script it is the page's test mode instead: the same game on the virtual clock
// under an automation script, with recording audio, exactly as the headless runner plays it,
// so both give the same event lines and dumps.
// Depends on emscripten, the GL renderer and the engine.
#pragma once

#include "engine/platform/Platform.h"

namespace engine::web {

// Returns at once with 0 when the game runs on (the page's animation frames drive it from
// then on); else the status of a finished test-mode script, 1 when the game could not start,
// or 2 for a bad option or script.
int runWeb(int argc, char** argv, const AppEntry& entry);

}  // namespace engine::web
