// What the counting renderer does to a pass before it is drawn: quads under a later opaque one
// go (within a run too), and runs of one texture and blend join across runs they share no pixel
// with, opaque runs joining the blended ones of their texture. The picture must be what drawing
// every quad in order gives, so every case checks the order of what is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Occlusion.h"

namespace engine {
namespace {

// A quad's x0 marks it, so that the order of what is left can be read back.
Quad box(float x0, float y0, float x1, float y1) {
    constexpr Color4B kWhite{255, 255, 255, 255};
    Quad q;
    q.corners[0] = {x0, y0, 0, 1, kWhite};
    q.corners[1] = {x1, y0, 1, 1, kWhite};
    q.corners[2] = {x0, y1, 0, 0, kWhite};
    q.corners[3] = {x1, y1, 1, 0, kWhite};
    return q;
}

const Texture kA("a", 4, 4, std::vector<uint8_t>(64, 255));
const Texture kB("b", 4, 4, std::vector<uint8_t>(64, 255));

DrawRun run(const Texture* texture, BlendFunc blend, std::vector<Quad> quads,
            std::vector<bool> covers = {}) {
    return {texture, blend, std::move(quads), std::move(covers)};
}

// Each run as "texture:x0,x0,..." with its blend's letter (o opaque, p premultiplied, a additive).
std::string describe(const std::vector<DrawRun>& runs) {
    std::string text;
    for (const DrawRun& r : runs) {
        if (!text.empty()) text += " ";
        text += r.texture->name();
        text += r.blend == blend::kOpaque ? "o" : r.blend == blend::kAdditive ? "a" : "p";
        for (size_t i = 0; i < r.quads.size(); ++i) {
            text += (i ? "," : ":") + std::to_string(static_cast<int>(r.quads[i].corners[0].x));
        }
    }
    return text;
}

TEST(PassRewrite, RunsJoinOnlyPastRunsTheyShareNoPixelWith) {
    // Three runs along x: texture a from x0 to x1, then b, then a again; x0 marks each quad.
    struct Case {
        const char* what;
        BlendFunc firstBlend;
        float first[2], between[2], last[2];
        const char* left;
    } cases[] = {
        {"apart: the later run moves back onto the first",
         blend::kPremultiplied,
         {0, 10},
         {20, 30},
         {40, 50},
         "ap:0,40 bp:20"},
        {"only the first is apart from the one between: it moves forward",
         blend::kPremultiplied,
         {0, 10},
         {20, 30},
         {25, 35},
         "bp:20 ap:0,25"},
        {"both overlap the one between: all stay",
         blend::kPremultiplied,
         {0, 22},
         {20, 30},
         {25, 35},
         "ap:0 bp:20 ap:25"},
        {"touching edges count as sharing a pixel",
         blend::kPremultiplied,
         {0, 20},
         {20, 30},
         {30, 40},
         "ap:0 bp:20 ap:30"},
        {"an opaque run joins the blended run of its texture, under that blend",
         blend::kOpaque,
         {0, 10},
         {20, 30},
         {40, 50},
         "ap:0,40 bp:20"},
        {"another blend never joins",
         blend::kAdditive,
         {0, 10},
         {20, 30},
         {40, 50},
         "aa:0 bp:20 ap:40"},
    };
    for (const Case& c : cases) {
        const auto p = blend::kPremultiplied;
        std::vector<DrawRun> runs{run(&kA, c.firstBlend, {box(c.first[0], 0, c.first[1], 10)}),
                                  run(&kB, p, {box(c.between[0], 0, c.between[1], 10)}),
                                  run(&kA, p, {box(c.last[0], 0, c.last[1], 10)})};
        mergeRuns(runs);
        EXPECT_EQ(describe(runs), c.left) << c.what;
    }
}

TEST(PassRewrite, AnOpaqueQuadHidesWhatWasDrawnUnderItBeforeItInItsOwnRun) {
    const auto p = blend::kPremultiplied;
    // A dim under a panel, both in one run: the dim goes where the panel covers it, the panel's
    // own quad stays, and what is drawn after the panel is kept.
    std::vector<DrawRun> runs{run(&kA, p,
                                  {box(0, 0, 100, 100), box(10, 10, 90, 90), box(20, 20, 30, 30)},
                                  {false, true, false})};
    removeHidden(runs);
    double shown = 0;
    for (const Quad& q : runs[0].quads) {
        shown += (q.corners[3].x - q.corners[0].x) * (q.corners[3].y - q.corners[0].y);
    }
    EXPECT_DOUBLE_EQ(shown, 100 * 100 - 80 * 80 + 80 * 80 + 10 * 10);
    ASSERT_GE(runs[0].quads.size(), 2u);
    EXPECT_EQ(runs[0].quads.back().corners[0].x, 20) << "the quad over the panel is drawn last";
    EXPECT_EQ(runs[0].quads[runs[0].quads.size() - 2].corners[0].x, 10);
}

}  // namespace
}  // namespace engine
