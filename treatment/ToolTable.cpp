/*
 * Holds the constant table of stage tools and the lookup that reads it. A row's place in the table
 * is its stage number, so inserting or moving a row changes the tool of the stages after it.
 * PlayArea::makeTool fetches one row per pick-up and builds the tool, target marker and working
 * point from it.
 */
#include "treatment/ToolTable.h"

#include <array>

namespace {

// On a 200 by 100 picture this gives (195, 5), just inside the corner.
constexpr ToolPoint kBottomRight{1, -5, 0, 5};
constexpr ToolPoint kTopRight{1, -5, 1, -5};
constexpr ToolPoint kCentre{0.5f, 0, 0.5f, 0};
// Well inside the top right corner: a 300 by 200 picture gives (130, 80).
constexpr ToolPoint kNozzle{1, -170, 1, -120};

using C = ContactTest;

// Fields must be named in the order ToolSpec declares them. Too few rows would still compile, the
// rest being defaults with a null picture.
const std::array<ToolSpec, kStageCount> kTools = {{
    {.picture = "UsedTool_1_1.png",
     .targetPulses = true,
     .workingPoint = kBottomRight,
     .tipScale = 0.5f},
    {.picture = "shower.png",
     .anchor = engine::Vec2{0.75f, 0.75f},
     .targetScale = 3,
     .targetShown = false,
     .workingPoint = kNozzle,
     .tipScale = 2,
     .particle = "change_shower_new 2.plist",
     .particleAt = {1, -230, 1, -50},
     .contact = C::Overlap},
    {.picture = "user_Dyer_1.png",
     .anchor = engine::Vec2{0.8f, 0.8f},
     .targetScale = 3,
     .targetShown = false,
     .workingPoint = kNozzle,
     .particle = "drug_spray_particle.plist",
     .particleAt = {1, -90, 1, -110},
     .contact = C::Overlap},
    {.picture = "jurms-remove-tool.png",
     .anchor = engine::Vec2{0, 0},
     .targetScale = 4,
     .targetShown = false,
     .workingPoint = kTopRight,
     .tipScale = 0.5f},
    {.picture = "dustRemover_1.png",
     .anchor = engine::Vec2{0.2f, 0.8f},
     .workingPoint = kBottomRight,
     .tipScale = 0.5f},
    {.picture = "cottan.png", .targetScale = 2, .workingPoint = kCentre, .tipScale = 0.5f},
    {.picture = "used_ice.png",
     .targetScale = 2,
     .workingPoint = kCentre,
     .tipScale = 0.5f,
     .contact = C::Overlap},
    // The x-ray picture is placed and tapped, never held: only its picture is read.
    {.picture = "crack-born.png",
     .targetScale = 0,
     .targetShown = false,
     .tipScale = 0,
     .contact = C::None},
    {.picture = "drug_spray1.png",
     .anchor = engine::Vec2{0.5f, 0.2f},
     .workingPoint = {1, 40, 1, -10},
     .sprayMist = true},
    {.picture = "Use_Bandage_0.png", .anchor = engine::Vec2{0.5f, 0.2f}, .workingPoint = kCentre},
    {.picture = "tube.png",
     .anchor = engine::Vec2{0.2f, 0.8f},
     .targetScale = 2,
     .workingPoint = kBottomRight},
    {.picture = "sprey_pato.png", .targetScale = 2, .workingPoint = kCentre},
    {.picture = "Color_pato.png", .targetScale = 2, .workingPoint = kCentre},
}};

}  // namespace

// Out-of-range stages, such as -1 or 13, get row 0 instead of reading outside the table. The
// reference stays valid, since the table is static.
const ToolSpec& toolSpec(int stage) {
    if (stage < 0 || stage >= kStageCount) stage = 0;
    return kTools[static_cast<size_t>(stage)];
}
