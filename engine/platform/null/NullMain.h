// The null backend, booboo-null: the game with no window and no sound, on the virtual clock
// under an automation script, with the headless runner's options (automation.md). It draws
// nothing (a NullRenderer), so its dumps differ from the headless runner's only in the
// renderer's figures, and its event lines are the same line for line.
//
// It is the template a new backend starts from: NullMain.cpp supplies each of a backend's
// duties (docs/design.md lists them) in order, each where a "Duty" comment names it. The
// headless runner is this backend with an offscreen GL context to draw into (runScripted).
// Depends on the platform contract and the script runner.
#pragma once

#include <functional>

#include "engine/platform/Platform.h"
#include "engine/platform/PlatformRun.h"

namespace engine {

class GlRenderer;

// What draws a scripted run, made once the application exists: the engine's renderer and the
// GL renderer behind it for screenshots (null: none can be taken). The caller keeps them alive
// past runScripted's return.
struct ScriptedDrawing {
    Renderer* renderer = nullptr;
    GlRenderer* gl = nullptr;
};
using MakeDrawing = std::function<ScriptedDrawing(const RunOptions&)>;

// Runs the application under the script the options name and returns the exit status: 0 at
// the end of the script or on quit, 2 for a bad option or script line, 1 when the application
// does not start; --help prints the usage and returns 0. When the game ends the application
// the process leaves from inside the frame with the game's status.
// usageText is what --help prints (the program's own usage by default).
int runScripted(int argc, char** argv, const AppEntry& entry, const MakeDrawing& makeDrawing,
                UsageText usageText = usage);

// runScripted drawing nothing.
int runNull(int argc, char** argv, const AppEntry& entry);

}  // namespace engine
