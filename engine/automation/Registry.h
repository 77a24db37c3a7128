// What the game tells the automation interface about itself: its global state (the selected
// finger and bandage, the music switch, ...) as named scalars, read at every dump.
// The game registers its provider at launch; the provider is part of the runtime
// (engine/core/Runtime.h, where setGlobalsProvider and automationGlobals are declared), so a
// reset clears it with the rest.
#pragma once

#include "engine/core/Runtime.h"
