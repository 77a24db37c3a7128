// What picking each stage's tool from the panel makes: the tool picture and its anchor, how the
// target marker looks, where the invisible working point sits on the tool, and the tool's own
// particle system or mist; and the stage's thumb in the panel. Targets' places differ per finger
// and live in FingerData; what the stage's work does and how it ends is the stage table of
// PlayAreaStages.cpp.
// A point on the tool is written relative to its picture's width w and height h.
#pragma once

#include <optional>

#include "engine/math/Geometry.h"
#include "treatment/Stages.h"

// (fx·w + dx, fy·h + dy) in the tool's own coordinates.
struct ToolPoint {
    float fx = 0, dx = 0, fy = 0, dy = 0;
    engine::Vec2 on(engine::Size size) const {
        return {fx * size.width + dx, fy * size.height + dy};
    }
};

// How a held tool is found to be where it works: its working point inside the target marker's
// box, its own box meeting the marker's, or never (the x-ray picture is tapped).
enum class ContactTest { Tip, Overlap, None };

// A stage's thumb in the panel: its picture, its x, and the page that shows it. A stage on no
// page (0) takes the place of the thumb before it when that stage ends.
struct PanelThumb {
    const char* picture = nullptr;
    float x = 0;
    int page = 0;
};

// One stage's tool; a row names only what differs from these defaults.
struct ToolSpec {
    const char* picture = nullptr;
    // The tool's anchor point; unset leaves the picture's own.
    std::optional<engine::Vec2> anchor = std::nullopt;
    // The target marker on the wound: its scale, whether it is seen, whether it pulses.
    float targetScale = 1;
    bool targetShown = true;
    bool targetPulses = false;
    // The invisible marker on the tool that the tip test looks at, and its scale.
    ToolPoint workingPoint = {};
    float tipScale = 1;
    // The tool's own particle system and where it sits on the tool, or null.
    const char* particle = nullptr;
    ToolPoint particleAt = {};
    bool sprayMist = false;  // the spray can's mist at the nozzle
    ContactTest contact = ContactTest::Tip;
    PanelThumb thumb = {};
};

// The row of `stage` (0 to kStageCount - 1); any other number gives stage 0's.
const ToolSpec& toolSpec(int stage);
