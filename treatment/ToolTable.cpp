/*
 * Holds the fixed look and behaviour of each stage's tool in a table built at compile time, and
 * hands out one row at a time by stage number. PlayArea::makeTool() reads a row to build the tool,
 * its target marker and its tip. Two static_asserts guard the table, one on the number of rows and
 * one on the panel pages they name, so a mismatch stops the build. The rows are constants, so a
 * returned reference stays valid for the whole run.
 */
#include "treatment/ToolTable.h"

#include <array>

namespace {

// Offsets are added to a fraction of the picture's size, with y counted from the bottom: on a 200
// by 100 picture this gives (195, 5), and kTopRight gives (195, 95).
constexpr ToolPoint kBottomRight{1, -5, 0, 5};
constexpr ToolPoint kTopRight{1, -5, 1, -5};
constexpr ToolPoint kCentre{0.5f, 0, 0.5f, 0};
constexpr ToolPoint kNozzle{1, -170, 1, -120};

using C = ContactTest;

// A row's position is its stage number, so rows must not be reordered alone: kXrayStage is 7 and
// must stay on the crack-born.png row. Fields left out keep the ToolSpec defaults, and those given
// must follow its declaration order.
constexpr ToolSpec kTools[] = {
    {.picture = "UsedTool_1_1.png",
     .targetPulses = true,
     .workingPoint = kBottomRight,
     .tipScale = 0.5f,
     .thumb = {"Panel_Thumb_1.png", 210, 1}},
    {.picture = "shower.png",
     .anchor = engine::Vec2{0.75f, 0.75f},
     .targetScale = 3,
     .targetShown = false,
     .workingPoint = kNozzle,
     .tipScale = 2,
     .particle = "change_shower_new 2.plist",
     .particleAt = {1, -230, 1, -50},
     .contact = C::Overlap,
     .thumb = {"Panel_Thumb_2.png", 355, 1}},
    {.picture = "user_Dyer_1.png",
     .anchor = engine::Vec2{0.8f, 0.8f},
     .targetScale = 3,
     .targetShown = false,
     .workingPoint = kNozzle,
     .particle = "drug_spray_particle.plist",
     .particleAt = {1, -90, 1, -110},
     .contact = C::Overlap,
     .thumb = {"Panel_Thumb_3.png", 500, 1}},
    {.picture = "jurms-remove-tool.png",
     .anchor = engine::Vec2{0, 0},
     .targetScale = 4,
     .targetShown = false,
     .workingPoint = kTopRight,
     .tipScale = 0.5f,
     .thumb = {"Panel_Thumb_4.png", 645, 1}},
    {.picture = "dustRemover_1.png",
     .anchor = engine::Vec2{0.2f, 0.8f},
     .workingPoint = kBottomRight,
     .tipScale = 0.5f,
     .thumb = {"Panel_Thumb_5.png", 210, 2}},
    {.picture = "cottan.png",
     .targetScale = 2,
     .workingPoint = kCentre,
     .tipScale = 0.5f,
     .thumb = {"Panel_Thumb_6.png", 355, 2}},
    {.picture = "used_ice.png",
     .targetScale = 2,
     .workingPoint = kCentre,
     .tipScale = 0.5f,
     .contact = C::Overlap,
     .thumb = {"Panel_Thumb_7.png", 500, 2}},
    // The x-ray picture is placed and tapped, never held: only its picture is read.
    {.picture = "crack-born.png",
     .targetScale = 0,
     .targetShown = false,
     .tipScale = 0,
     .contact = C::None,
     .thumb = {"Panel_Thumb_8.png", 645, 2}},
    {.picture = "drug_spray1.png",
     .anchor = engine::Vec2{0.5f, 0.2f},
     .workingPoint = {1, 40, 1, -10},
     .sprayMist = true,
     .thumb = {"Panel_Thumb_9.png", 210, 3}},
    {.picture = "Use_Bandage_0.png",
     .anchor = engine::Vec2{0.5f, 0.2f},
     .workingPoint = kCentre,
     .thumb = {"Panel_Thumb_10.png", 355, 3}},
    {.picture = "tube.png",
     .anchor = engine::Vec2{0.2f, 0.8f},
     .targetScale = 2,
     .workingPoint = kBottomRight,
     .thumb = {"Panel_Thumb_11.png", 210, 4}},
    {.picture = "sprey_pato.png",
     .targetScale = 2,
     .workingPoint = kCentre,
     .thumb = {"Panel_Thumb_12.png", 355, 4}},
    {.picture = "Color_pato.png",
     .targetScale = 2,
     .workingPoint = kCentre,
     .thumb = {"Panel_Thumb_12.png", 355, 0}},
};
static_assert(std::size(kTools) == kStageCount, "one tool row for every stage");

// Every page shows a stage, and no row names a page the panel does not have.
constexpr bool pagesHold() {
    // One slot more than there are pages, so that page 0, the stage shown on no page, can be
    // counted too.
    std::array<int, kPageCount + 1> stagesOn{};
    for (const ToolSpec& tool : kTools) {
        if (tool.thumb.page < 0 || tool.thumb.page > kPageCount || !tool.thumb.picture)
            return false;
        stagesOn[static_cast<size_t>(tool.thumb.page)] += 1;
    }
    // Starts at 1 because page 0 may be empty.
    for (int page = 1; page <= kPageCount; ++page) {
        if (stagesOn[static_cast<size_t>(page)] == 0) return false;
    }
    return true;
}
static_assert(pagesHold(), "a tool row has no thumb, or the pages and the rows disagree");

}  // namespace

const ToolSpec& toolSpec(int stage) {
    // Both -1 and 13 give row 0, so a caller past the last stage must check for that itself, as
    // takePanelTool() does.
    if (stage < 0 || stage >= kStageCount) stage = 0;
    return kTools[static_cast<size_t>(stage)];
}
