// The way into the treatment: the scene of one finger, PlayArea for finger 1 and Fingure_2,
// Fingure_3, Fingure_4 for the others. The level screen calls it with SelectedLeg, and needs
// no treatment header but this one.
#pragma once

#include <memory>

#include "engine/nodes/Layer.h"

// The treatment scene of `finger` (1..4; any other number gives finger 1's).
std::shared_ptr<engine::Scene> createTreatmentScene(int finger);
