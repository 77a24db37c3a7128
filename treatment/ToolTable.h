// What picking each stage's tool from the panel makes: the tool picture and its anchor, how the
// target marker looks, where the invisible working point sits on the tool, and the tool's own
// particle system or mist. Targets' places differ per finger and live in FingerData.
// A point on the tool is written relative to its picture's width w and height h.
#pragma once

#include "engine/math/Geometry.h"

// (fx·w + dx, fy·h + dy) in the tool's own coordinates.
struct ToolPoint {
    float fx, dx, fy, dy;
    engine::Vec2 on(engine::Size size) const {
        return {fx * size.width + dx, fy * size.height + dy};
    }
};

enum class ContactTest { Tip, Overlap, None };

struct ToolSpec {
    const char* picture;
    bool hasAnchor;
    engine::Vec2 anchor;
    float targetScale;
    bool targetShown;
    bool targetPulses;
    ToolPoint workingPoint;
    float tipScale;
    const char* particle;  // the tool's own particle system, or null
    ToolPoint particleAt;
    bool sprayMist;  // the stage-8 mist at the nozzle
    ContactTest contact;
};

constexpr int kStageCount = 13;
constexpr int kXrayStage = 7;

// The row of `stage` (0..12).
const ToolSpec& toolSpec(int stage);
