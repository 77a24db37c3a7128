// State the design keeps in node properties and parking places, named once for every scene.
// The values are part of the game's dumps and of what each scene tests, so they stay as they
// are.
#pragma once

#include <cstdint>

// Opacity one below full marks a node: a pressed play button until its fade-in is over, a
// germ monster or kato piece delivered to the plate.
constexpr uint8_t kMarkedOpacity = 254;

// Far outside any screen: where a node waits that must be neither seen nor touched (the
// treatment's next button once pressed, the painting brush between strokes).
constexpr float kParkedAway = 100000;
// Farther still: the level button once the balloon game has started.
constexpr float kParkedFarAway = 1000000;
