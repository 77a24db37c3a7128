// The doors between scenes: one factory per scene or overlay that another folder starts,
// declared here, beneath every scene folder, and defined by the folder that owns the class.
// A scene reaches another only through these, so no scene folder includes another's headers.
// Each returns null (or an empty scene) only when the engine's layer set-up fails.
#pragma once

#include <memory>

#include "engine/nodes/Layer.h"

// menus/: the level screen, where a finger is chosen.
std::shared_ptr<engine::Scene> createLevelScreen();

// treatment/: the scene of one finger, PlayArea for finger 1 and Fingure_2, Fingure_3, ... for
// the others (a number outside 1..kFingerCount of scenekit/Fingers.h gives finger 1's).
std::shared_ptr<engine::Scene> createTreatmentScene(int finger);

// popups/: the two overlays the treatment scene puts on its own layer. The balloon game is
// started by the painting popup when the picture is cut out.
std::shared_ptr<engine::Layer> createBandedPopup();
std::shared_ptr<engine::Layer> createPaintPopup();
