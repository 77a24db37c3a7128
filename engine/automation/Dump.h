// The automation dump: the state of the game as one JSON object (clock, window, input,
// transition, the game's globals, settings, game layers and the running scene's node tree),
// and the node lookups that script points written as @NAME go through.
// Reads the engine only; the format is the one automation.md describes.
#pragma once

#include <string>

#include "engine/automation/Json.h"
#include "engine/math/Geometry.h"
#include "engine/nodes/Node.h"

namespace engine {

// The whole dump, on one line without a line break.
std::string dumpState();
// One NODE object with its children, for the dump and for tests.
void writeNode(JsonWriter& json, const Node& node);

// The node of that name in the running scene that is drawn on top (visible ones before
// hidden ones), or null.
Node* findByName(const std::string& name);
// The node's content on screen: its world-space box converted to window pixels, origin at
// the top left.
Rect screenBox(const Node& node);

}  // namespace engine
