// The browser game: a WebGL 1 canvas, Web Audio, the player's settings on IndexedDB and the
// simulated host (no advertisements), run on requestAnimationFrame with the measured frame
// time. Given --script it is the page's test mode instead: the same game on the virtual clock
// under an automation script, with recording audio, exactly as the headless runner plays it,
// so both give the same event lines and dumps.
// Depends on emscripten, the GL renderer and the engine.
#pragma once

#include "engine/platform/Platform.h"

namespace engine::web {

// Returns at once when the game runs on (the page's animation frames drive it from then on),
// or when a test-mode script has finished or the game could not start. The page hears every
// outcome through web/page.js's functions (WebPage.h); the status returned is that of a bad
// option, 0 else.
int runWeb(int argc, char** argv, const AppEntry& entry);

}  // namespace engine::web
