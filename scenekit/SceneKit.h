// The small helpers every scene uses: placing a sprite, the tap and other sound effects, the
// two standard scale animations, the particle burst and the germ monsters' blink and eye
// flash (the main screen's and the treatment's). Free functions without state: each
// works on the nodes it is given and on the engine's shared audio engine.
// Depends on the engine's sprites, actions, particles and audio.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/nodes/Node.h"
#include "engine/nodes/Sprite.h"

// A sprite of `picture` added to `parent` at `zOrder` (the all-ones value is z-order -1,
// behind the parent's own picture), placed at `position` and scaled.
engine::Handle<engine::Sprite> createSprite(engine::Node* parent, std::string picture,
                                            engine::Vec2 position, uint32_t zOrder, float scaleX,
                                            float scaleY);
// Plays `file` once as a sound effect: no loop, pitch 1, pan 0, gain 1.
void playSound(std::string file);
// The tap sound of every button.
void TapItem();
// Pulses the node for ever: to 0.9 in 0.2 s, back to 1.0 in 0.2 s, 0.1 s rest.
void ScaleEffect(engine::Node* node);
// The tap feedback: the node grows by 0.1 in 0.2 s and returns to its scale in 0.2 s.
// A node with any running action gets none.
void TapEffect(engine::Node* node);
// A particle burst with its sound at `position` in `parent`, z-order 1000; `phase` picks the
// phase-complete burst instead of the tool-complete one.
void setParticle(engine::Node* parent, engine::Vec2 position, bool phase);
// A germ monster blinks for ever: every `firstDelay` it shows "full-demo.png" for 0.1 s, then
// "full-demo2.png" again.
void blinkMonster(const engine::Handle<engine::Sprite>& monster, float firstDelay);
// One flash of a monster's eye overlay: shown after `delay`, hidden 0.05 s later.
void flashEyes(engine::Node& overlay, float delay);
