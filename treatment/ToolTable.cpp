#include "treatment/ToolTable.h"

#include <array>

namespace {

constexpr ToolPoint kBottomRight{1, -5, 0, 5};
constexpr ToolPoint kTopRight{1, -5, 1, -5};
constexpr ToolPoint kCentre{0.5f, 0, 0.5f, 0};
constexpr ToolPoint kNozzle{1, -170, 1, -120};
constexpr ToolPoint kNone{0, 0, 0, 0};
constexpr engine::Vec2 kCentreAnchor{0.5f, 0.5f};

using C = ContactTest;

const std::array<ToolSpec, kStageCount> kTools = {{
    {"UsedTool_1_1.png", false, kCentreAnchor, 1, true, true, kBottomRight, 0.5f, nullptr, kNone,
     false, C::Tip},
    {"shower.png",
     true,
     {0.75f, 0.75f},
     3,
     false,
     false,
     kNozzle,
     2,
     "change_shower_new 2.plist",
     {1, -230, 1, -50},
     false,
     C::Overlap},
    {"user_Dyer_1.png",
     true,
     {0.8f, 0.8f},
     3,
     false,
     false,
     kNozzle,
     1,
     "drug_spray_particle.plist",
     {1, -90, 1, -110},
     false,
     C::Overlap},
    {"jurms-remove-tool.png",
     true,
     {0, 0},
     4,
     false,
     false,
     kTopRight,
     0.5f,
     nullptr,
     kNone,
     false,
     C::Tip},
    {"dustRemover_1.png",
     true,
     {0.2f, 0.8f},
     1,
     true,
     false,
     kBottomRight,
     0.5f,
     nullptr,
     kNone,
     false,
     C::Tip},
    {"cottan.png", false, kCentreAnchor, 2, true, false, kCentre, 0.5f, nullptr, kNone, false,
     C::Tip},
    {"used_ice.png", false, kCentreAnchor, 2, true, false, kCentre, 0.5f, nullptr, kNone, false,
     C::Overlap},
    {"crack-born.png", false, kCentreAnchor, 0, false, false, kNone, 0, nullptr, kNone, false,
     C::None},
    {"drug_spray1.png",
     true,
     {0.5f, 0.2f},
     1,
     true,
     false,
     {1, 40, 1, -10},
     1,
     nullptr,
     kNone,
     true,
     C::Tip},
    {"Use_Bandage_0.png",
     true,
     {0.5f, 0.2f},
     1,
     true,
     false,
     kCentre,
     1,
     nullptr,
     kNone,
     false,
     C::Tip},
    {"tube.png",
     true,
     {0.2f, 0.8f},
     2,
     true,
     false,
     kBottomRight,
     1,
     nullptr,
     kNone,
     false,
     C::Tip},
    {"sprey_pato.png", false, kCentreAnchor, 2, true, false, kCentre, 1, nullptr, kNone, false,
     C::Tip},
    {"Color_pato.png", false, kCentreAnchor, 2, true, false, kCentre, 1, nullptr, kNone, false,
     C::Tip},
}};

}  // namespace

const ToolSpec& toolSpec(int stage) {
    if (stage < 0 || stage >= kStageCount) stage = 0;
    return kTools[static_cast<size_t>(stage)];
}
