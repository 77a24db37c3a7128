/*
 * Turns the isIphone5 flag and the director's current window size into a layer scale and an edge
 * offset; a square window counts as portrait.
 */
#include "scenekit/TallScreen.h"

#include "engine/core/Engine.h"
#include "scenekit/Globals.h"

bool isLandscapeDesign() {
    engine::Size win = engine::engine().director().winSize();
    return win.width > win.height;
}

void applyTallScreenScale(engine::Node& node, float factor) {
    if (!isIphone5) return;
    if (isLandscapeDesign()) {
        node.setScaleX(factor);
    } else {
        node.setScaleY(factor);
    }
}

float tallScreenOffset() {
    return isIphone5 ? 130.0f : 0.0f;
}
