// The state carried from one scene to the next, process-wide and never reset after start-up.
// Every access is on the engine's main thread, so these are plain variables. The automation
// dump shows them as its "globals".
#pragma once

#include <cstdint>

// The finger chosen on the level screen, 1..kFingerCount (Fingers.h).
extern int32_t SelectedLeg;
// The bandage design last chosen, 0..9.
extern int32_t SelectedBandage;
// The main screen's sound switch: true while the background music is audible.
extern bool music;
// The tall-screen flag that drives the tall-screen adaptation of every scene.
extern bool isIphone5;

// The fingers whose visit ended in this run (the fifth balloon popped), 1..kFingerCount: their
// level cards wear a sticker. Kept in memory for the run only: never saved, and not in the dump.
void markFingerTreated(int finger);
bool fingerTreated(int finger);

// Makes the four globals the dump's "globals".
void registerGlobalsForDump();
