// The treatment scene's state codes, kept in node tags as the design has them.
#pragma once

// Tag of the shower head and the napkin while in the hand, of the x-ray picture once tapped
// and of a germ once hit.
constexpr int kInHand = 10;

// The phase marker: the tag of the page button (thumb 0). It only grows.
enum PhaseMarker : int {
    kPhaseStart = -1,     // no tag set yet: page 1 of the panel
    kPhasePageTwo = 10,   // page 2 has been shown (at stage 4)
    kPhaseMonsters = 20,  // stage 6 done: the monsters can be carried; the panel refuses picks
    kPhaseKato = 30,      // both monsters on the plate: the kato pieces can be carried
    kPhaseXray = 40,      // both kato pieces on the plate: picks again, the x-ray can be tapped
    kPhaseBandaged = 50,  // stage 9 (the bandage) done; page 4 at stage 10
};
