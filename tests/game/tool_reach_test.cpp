// Every held tool, on every finger, picked from the panel as a child picks it (the real touch on
// its thumb), through the automation interface: the touch must be on the tool's picture (its
// grip), the working point on the part that works (the generator's mask of it, mapped through
// the dumped node), and the stage's target on the picture of what the stage mends. The bot then
// plays each stage by putting that working point on the target, so what a child sees touch the
// wound is what works; the nail corner the clipper takes is gone once it has closed.
// BOOBOO_ART_SHOTS names a folder for a screenshot of every phase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/TextureCache.h"
#include "tests/game/GameRun.h"
#include "tests/game/TreatmentBot.h"

namespace {

using gamerun::fieldOf;
using gamerun::findNode;
using gamerun::Json;
using treatmentbot::ScreenBox;
using treatmentbot::TreatmentBot;

const std::string kPictures = BOOBOO_DEFAULT_ASSET_DIR;
const std::string kMasks = kPictures + "/../masks";

struct Reach {
    int stage;
    const char* workingNode;  // the node whose picture holds the working part
    const char* mask;         // its mask under assets/masks, or null: the whole picture works
    std::vector<const char*> mended;  // the target must lie on one of these (none: unchecked)
};

const Reach kReaches[] = {
    {0, "tool", "UsedTool_1_1.work.png", {"nailTip"}},
    {1, "tool", "shower.work.png", {"injuries[1]"}},
    {2, "tool", "user_Dyer_1.work.png", {"water"}},
    // The wand works on each germ in turn; its target is neither shown nor tested.
    {3, "tool", "jurms-remove-tool.work.png", {}},
    {4, "tool", "dustRemover_1.work.png", {"injuries[2]"}},
    {5, "tool", nullptr, {"blood1", "blood2", "blood3", "injuries[0]"}},
    {6, "tool", nullptr, {"iceInjury"}},
    {8, "sprayMist", "drug_spray2.work.png", {"sprayInjury"}},
    {9, "tool", nullptr, {"drugSpray"}},
    {10, "tool", "tube.work.png", {"injuries[0]"}},
    {11, "tool", nullptr, {"injuries[0]"}},
    {12, "tool", nullptr, {"injuries[0]"}},
};

// A decoded picture's alpha, read at picture pixels (row 0 at the top).
class Alpha {
  public:
    explicit Alpha(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        texture_ = engine::TextureCache::decodePng(path, bytes.data(), bytes.size());
    }
    bool loaded() const { return texture_ != nullptr; }
    int width() const { return texture_->width(); }
    int height() const { return texture_->height(); }
    bool opaqueAt(double u, double v) const {
        const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
        if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
        return texture_->pixels()[static_cast<size_t>((y * width() + x) * 4 + 3)] >= 128;
    }

  private:
    std::shared_ptr<engine::Texture> texture_;
};

const Alpha& picture(const std::string& path) {
    static std::map<std::string, std::unique_ptr<Alpha>> cache;
    auto& slot = cache[path];
    if (!slot) slot = std::make_unique<Alpha>(path);
    return *slot;
}

struct ScreenPoint {
    double x = 0, y = 0;
};

ScreenPoint centreOf(const Json& node) {
    const gamerun::ScreenBox box = gamerun::screenBoxOf(node);
    return {box.cx(), box.cy()};
}

// Whether a window pixel falls on an opaque pixel of `alpha` drawn as `node` (unturned: its
// screen box is then the picture itself, flipped when the node is).
bool lands(const Json& node, const Alpha& alpha, ScreenPoint p, std::string* where) {
    const gamerun::ScreenBox box = gamerun::screenBoxOf(node);
    double u = (p.x - box.x) / box.w * alpha.width();
    const double v = (p.y - box.y) / box.h * alpha.height();
    if (gamerun::fieldOf(node, "flipX").boolean()) u = alpha.width() - u;
    *where = "picture pixel (" + std::to_string(static_cast<int>(u)) + ", " +
             std::to_string(static_cast<int>(v)) + ")";
    return alpha.opaqueAt(u, v);
}

const Json* visibleNode(const Json& dump, const std::string& name) {
    const Json* node = findNode(fieldOf(dump, "root"), name);
    if (!node || !fieldOf(*node, "visible").boolean() || fieldOf(*node, "rot").number() != 0)
        return nullptr;
    return node;
}

void checkGrip(const Json& dump, int stage) {
    const ScreenBox thumb =
        treatmentbot::screenBox(dump, "panelThumbs[" + std::to_string(stage + 1) + "]");
    const Json* tool = findNode(fieldOf(dump, "root"), "tool");
    ASSERT_NE(tool, nullptr);
    const Alpha& alpha = picture(kPictures + "/" + fieldOf(*tool, "texture").string());
    ASSERT_TRUE(alpha.loaded());
    std::string where;
    EXPECT_TRUE(lands(*tool, alpha, {std::round(thumb.cx()), std::round(thumb.cy())}, &where))
        << "the touch is off the tool's picture at " << where;
}

void checkWorkingPart(const Json& dump, const Reach& reach) {
    const Json* tip = findNode(fieldOf(dump, "root"), "toolTip");
    const Json* part = findNode(fieldOf(dump, "root"), reach.workingNode);
    ASSERT_TRUE(tip && part);
    const std::string file = reach.mask ? kMasks + "/" + reach.mask
                                        : kPictures + "/" + fieldOf(*part, "texture").string();
    const Alpha& alpha = picture(file);
    ASSERT_TRUE(alpha.loaded()) << file;
    std::string where;
    EXPECT_TRUE(lands(*part, alpha, centreOf(*tip), &where))
        << "the working point misses the working part (" << file << ") at " << where;
}

void checkTargetOnMended(const Json& dump, const Reach& reach) {
    if (reach.mended.empty()) return;
    const Json* target = findNode(fieldOf(dump, "root"), "target");
    ASSERT_NE(target, nullptr);
    std::string misses;
    for (const char* name : reach.mended) {
        const Json* node = visibleNode(dump, name);
        if (!node || fieldOf(*node, "opacity").number() == 0) continue;
        const Alpha& alpha = picture(kPictures + "/" + fieldOf(*node, "texture").string());
        std::string where;
        if (lands(*node, alpha, centreOf(*target), &where)) return;
        misses += std::string(" ") + name + " at " + where + ";";
    }
    ADD_FAILURE() << "the target is on none of what the stage mends:" << misses;
}

// The clipper carries the overgrown nail corner away: once stage 1 is ready it is not drawn.
void checkNailTipClipped(const Json& dump) {
    const Json* tip = findNode(dump["root"], "nailTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE((*tip)["visible"].boolean()) << "the clipped nail tip is still shown";
}

class ToolReachTest : public ::testing::TestWithParam<int> {};

TEST_P(ToolReachTest, EveryToolTouchesWhatItTreats) {
    TreatmentBot bot(GetParam(), {"--window", "600x1000"});
    if (const char* dir = std::getenv("BOOBOO_ART_SHOTS")) bot.shotDir = dir;
    std::vector<int> checked;
    bot.onMoment = [&](const std::string& moment) {
        if (moment == "stage1") checkNailTipClipped(bot.game().dump());
        for (const Reach& reach : kReaches) {
            if (moment != "stage" + std::to_string(reach.stage) + "-tool") continue;
            SCOPED_TRACE("stage " + std::to_string(reach.stage));
            const Json dump = bot.game().dump();
            checkGrip(dump, reach.stage);
            checkWorkingPart(dump, reach);
            checkTargetOnMended(dump, reach);
            checked.push_back(reach.stage);
        }
    };
    const treatmentbot::Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;
    EXPECT_EQ(checked.size(), std::size(kReaches));
    EXPECT_EQ(bot.game().finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFinger, ToolReachTest, ::testing::Values(1, 2, 3, 4),
                         [](const auto& info) { return "Finger" + std::to_string(info.param); });

}  // namespace
