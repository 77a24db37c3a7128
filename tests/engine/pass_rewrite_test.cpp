// What the counting renderer does to a pass before it is drawn: quads under a later opaque one
// go (within a run too), and runs of one texture and blend join across runs they share no pixel
// with, opaque runs joining the blended ones of their texture. The picture must be what drawing
// every quad in order gives, so every case checks the order of what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// What is left of one square quad (0..100 both ways, u and v running over the picture) when a
// later opaque rectangle covers some of it: the pieces that show, each with the part of the
// picture it shows, and nothing of no area.
TEST(PassRewrite, AQuadIsCutToExactlyThePartsALaterOpaqueRectangleLeaves) {
    const auto p = blend::kPremultiplied;
    auto piece = [](const Quad& q) {
        const QuadVertex &bl = q.corners[0], &tr = q.corners[3];
        char text[160];
        std::snprintf(text, sizeof text, "%g,%g-%g,%g@%g,%g-%g,%g", bl.x, bl.y, tr.x, tr.y, bl.u,
                      bl.v, tr.u, tr.v);
        return std::string(text);
    };
    // The pieces in any order: they share no pixel.
    auto sorted = [](std::vector<std::string> pieces) {
        std::sort(pieces.begin(), pieces.end());
        std::string text;
        for (const std::string& s : pieces) text += (text.empty() ? "" : " ") + s;
        return text;
    };
    auto left = [&](const DrawRun& r) {
        std::vector<std::string> pieces;
        for (const Quad& q : r.quads) pieces.push_back(piece(q));
        return sorted(pieces);
    };
    auto expected = [&](const std::string& text) {
        std::vector<std::string> pieces;
        for (size_t at = 0; at < text.size();) {
            size_t end = std::min(text.find(' ', at), text.size());
            pieces.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return sorted(pieces);
    };
    Quad turned = box(0, 0, 100, 100);
    std::swap(turned.corners[1].x, turned.corners[2].x);  // not upright any more
    Quad twoColours = box(0, 0, 100, 100);
    twoColours.corners[3].color = {0, 0, 0, 255};
    Quad mirrored = box(0, 0, 100, 100);
    for (QuadVertex& v : mirrored.corners) v.x = 100 - v.x;
    const std::string whole = "0,0-100,100@0,1-1,0";
    struct Case {
        const char* what;
        Quad quad;
        Quad over;
        const char* left;
    } cases[] = {
        {"in the middle: four pieces around it", box(0, 0, 100, 100), box(25, 25, 75, 75),
         "0,0-100,25@0,1-1,0.75 0,75-100,100@0,0.25-1,0 0,25-25,75@0,0.75-0.25,0.25 "
         "75,25-100,75@0.75,0.75-1,0.25"},
        {"flush with the top", box(0, 0, 100, 100), box(25, 50, 75, 100),
         "0,0-100,50@0,1-1,0.5 0,50-25,100@0,0.5-0.25,0 75,50-100,100@0.75,0.5-1,0"},
        {"flush with the bottom", box(0, 0, 100, 100), box(25, 0, 75, 50),
         "0,0-25,50@0,1-0.25,0.5 0,50-100,100@0,0.5-1,0 75,0-100,50@0.75,1-1,0.5"},
        {"flush with the left", box(0, 0, 100, 100), box(0, 25, 50, 75),
         "0,0-100,25@0,1-1,0.75 0,75-100,100@0,0.25-1,0 50,25-100,75@0.5,0.75-1,0.25"},
        {"flush with the right", box(0, 0, 100, 100), box(50, 25, 100, 75),
         "0,0-100,25@0,1-1,0.75 0,25-50,75@0,0.75-0.5,0.25 0,75-100,100@0,0.25-1,0"},
        {"over one corner", box(0, 0, 100, 100), box(50, 50, 150, 150),
         "0,0-100,50@0,1-1,0.5 0,50-50,100@0,0.5-0.5,0"},
        {"over a whole side", box(0, 0, 100, 100), box(-10, 60, 110, 110), "0,0-100,60@0,1-1,0.4"},
        {"exactly over it", box(0, 0, 100, 100), box(0, 0, 100, 100), ""},
        {"beyond it all round", box(0, 0, 100, 100), box(-1, -1, 101, 101), ""},
        {"only touching its edge", box(0, 0, 100, 100), box(100, 0, 150, 100), whole.c_str()},
        {"only touching its top", box(0, 0, 100, 100), box(0, 100, 100, 150), whole.c_str()},
        {"a quad that is not upright stays whole", turned, box(25, 25, 75, 75),
         "0,0-100,100@0,1-1,0"},
        {"a quad of two colours stays whole", twoColours, box(25, 25, 75, 75), whole.c_str()},
        {"a mirrored quad partly covered stays whole", mirrored, box(25, 25, 75, 75),
         "100,0-0,100@0,1-1,0"},
        {"a mirrored quad wholly covered goes", mirrored, box(-1, -1, 101, 101), ""},
    };
    for (const Case& c : cases) {
        std::vector<DrawRun> runs{run(&kA, p, {c.quad}), run(&kB, p, {c.over}, {true})};
        removeHidden(runs);
        EXPECT_EQ(left(runs[0]), expected(c.left)) << c.what;
        EXPECT_EQ(left(runs[1]), piece(c.over)) << c.what << ": the rectangle itself stays";
    }
    // What covers must be opaque, upright and drawn later; anything else hides nothing.
    const Quad under = box(0, 0, 100, 100), over = box(-1, -1, 101, 101);
    Quad turnedOver = over;
    std::swap(turnedOver.corners[1].x, turnedOver.corners[2].x);
    struct Order {
        const char* what;
        std::vector<DrawRun> runs;
        size_t run;
    } orders[] = {
        {"drawn before, in a run of its own",
         {run(&kB, p, {over}, {true}), run(&kA, p, {under})},
         1},
        {"drawn before, in the same run", {run(&kA, p, {over, under}, {true, false})}, 0},
        {"not marked as covering", {run(&kA, p, {under}), run(&kB, p, {over}, {false})}, 0},
        {"marked, but not upright", {run(&kA, p, {under}), run(&kB, p, {turnedOver}, {true})}, 0},
    };
    for (Order& c : orders) {
        removeHidden(c.runs);
        EXPECT_NE(left(c.runs[c.run]).find(whole), std::string::npos) << c.what;
    }
}

// Comparing every quad of one run with every quad of another costs their product: past a limit,
// runs whose bounds meet count as touching, and keep their draw calls.
TEST(PassRewrite, RunsOfVeryManyQuadsDoNotJoinAcrossRunsTheirBoundsMeet) {
    const auto p = blend::kPremultiplied;
    for (int quads : {256, 257}) {
        // The run between interleaves with the other two along x, a gap between every two quads.
        std::vector<Quad> between, last;
        for (int i = 0; i < 256; ++i) between.push_back(box(i * 3 + 1.5f, 0, i * 3 + 2, 1));
        for (int i = 0; i < quads; ++i) last.push_back(box(i * 3.f, 0, i * 3 + 1.f, 1));
        std::vector<DrawRun> runs{run(&kA, p, last), run(&kB, p, between), run(&kA, p, last)};
        mergeRuns(runs);
        EXPECT_EQ(runs.size(), quads * 256 <= 65536 ? 2u : 3u) << quads << " quads";
    }
}

}  // namespace
}  // namespace engine
