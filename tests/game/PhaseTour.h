// A visit played through every phase worth a look: splash, main screen, level screen, and for a
// finger the treatment bot's moments, then the painting popup (open, mid-stroke, cut) and the
// balloon game. At each, visit(game, phase) is called with the game held between frames, so it
// may send commands of its own (a screenshot, a dump).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace phasetour {

using Visit = std::function<void(gamerun::GameProcess& game, const std::string& phase)>;

// Plays from the start to the level screen. Extra launch options go in args.
void menus(const std::vector<std::string>& args, const Visit& visit);
// Plays the recorded visit of finger 1 (tests/scripts/visit/finger1.script, without its dumps)
// up to the painting popup, opened 2.1 s before; a failure of the test when it is not open.
void recordedVisitToPainting(gamerun::GameProcess& game);
// Plays finger 1 to 4 from the level screen to the balloons; failures become test failures.
void finger(int finger, const std::vector<std::string>& args, const Visit& visit);

}  // namespace phasetour
