// The tall-screen adaptation every scene applies when it is built: with isIphone5 set, the
// layer is scaled 0.8 along the long design axis and items near the edges move by 130.
// The long axis is x when the design space is wider than high, y otherwise.
#pragma once

#include "engine/nodes/Node.h"

// Whether the design space is wider than high.
bool isLandscapeDesign();
// Scales `node` by `factor` along the long axis when the tall-screen flag is set.
void applyTallScreenScale(engine::Node& node, float factor = 0.8f);
// 130 with the tall-screen flag set, else 0.
float tallScreenOffset();
