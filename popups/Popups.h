// The three overlays that the treatment scene puts on top of itself.
// The treatment scene makes the bandage chooser and the painting popup through
// these factories and adds them to its own layer; the balloon game is started
// by the painting popup when the picture is cut out.
// Each returns nothing (null) only when the engine's layer set-up fails.
#pragma once

#include <memory>

#include "engine/nodes/Layer.h"

std::shared_ptr<engine::Layer> createBandedPopup();
std::shared_ptr<engine::Layer> createPaintPopup();
