// The painting popup's pencils, read from the pixels a child sees: nothing paints until a
// tool is taken; each pencil paints the colour its picture shows, all along the finger's way (and
// before any is tapped, the first one's), with a brush twice the size of its picture; the pencil in
// the hand shows its full colours and every other one rests at 150/255 of them. One visit, one spot
// inside the outline painted over with each pencil in turn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/PhaseTour.h"
#include "tests/game/PictureCompare.h"

namespace {

using gamerun::fieldOf;
using gamerun::GameProcess;
using gamerun::Json;
using gamerun::ScreenBox;
using gamerun::screenBoxOf;

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A loaded PNG (an empty one when it does not load), read pixel by pixel; outside it, clear.
class Picture {
  public:
    explicit Picture(const std::string& file)
        : picture_(picturecompare::loadPng(file).value_or(picturecompare::Picture{})) {
        width = picture_.width;
        height = picture_.height;
    }
    bool loaded() const { return !picture_.rgba.empty(); }
    const uint8_t* at(int x, int y) const {
        static const uint8_t none[4] = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= width || y >= height) return none;
        return &picture_.rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
    Rgb rgb(int x, int y) const { return {at(x, y)[0], at(x, y)[1], at(x, y)[2]}; }
    int width = 0;
    int height = 0;

  private:
    picturecompare::Picture picture_;
};

std::string assetFile(const std::string& name) {
    return (fs::path(BOOBOO_SCRIPTS) / ".." / ".." / "assets" / "game" / name).string();
}

std::string point(double x, double y) {
    return std::to_string(static_cast<int>(std::lround(x))) + "," +
           std::to_string(static_cast<int>(std::lround(y)));
}

int worstChannel(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST(PaintColours, EachPencilPaintsItsColourAndShowsWhenItIsInTheHand) {
    const Picture copy(assetFile("Color_pato copy.png"));
    const Picture fire(assetFile("fire.png"));
    ASSERT_TRUE(copy.loaded() && fire.loaded());

    // Each pencil's colour is the one its picture shows at its centre (pencil k is
    // pencil_<k-1>.png); before any tap the brush holds the first pencil's.
    std::vector<Rgb> colours;
    for (int k = 0; k < 8; ++k) {
        const Picture pencil(assetFile("pencil_" + std::to_string(k) + ".png"));
        ASSERT_TRUE(pencil.loaded());
        colours.push_back(pencil.rgb(pencil.width / 2, pencil.height / 2));
    }

    GameProcess game(std::vector<std::string>{});
    phasetour::recordedVisitToPainting(game);
    game.send("wait 2.1");  // touches count from 2.0 s
    const Json open = game.dump();
    const ScreenBox picture = screenBoxOf(gamerun::nodeIn(open, "colorPato"));
    const double scaleX = picture.w / copy.width, scaleY = picture.h / copy.height;

    // The spot: the point of the hole cutter's white farthest from its edge, so the brush's
    // whole band lands inside the outline.
    auto white = [&](int u, int v) { return copy.at(u, v)[3] > 250 && copy.at(u, v)[0] > 250; };
    int spotU = 0, spotV = 0, clearance = -1;
    for (int v = 0; v < copy.height; v += 2) {
        for (int u = 0; u < copy.width; u += 2) {
            int r = 0;
            while (r < 80 && white(u - r, v) && white(u + r, v) && white(u, v - r) &&
                   white(u, v + r)) {
                ++r;
            }
            if (r > clearance) clearance = r, spotU = u, spotV = v;
        }
    }
    const double x = picture.x + (spotU + 0.5) * scaleX, y = picture.y + (spotV + 0.5) * scaleY;
    // The brush's band across a stroke: where fire.png is more than half opaque, twice over.
    int core = 0;
    for (int u = 0; u < fire.width; ++u) core += fire.at(u, fire.height / 2)[3] > 127;
    const double band = 2 * core * scaleY;
    ASSERT_GT(clearance * scaleY, band / 2 + 4) << "no room for the brush inside the outline";

    std::vector<ScreenBox> pencils;
    for (int k = 1; k <= 8; ++k) {
        pencils.push_back(screenBoxOf(gamerun::nodeIn(open, "pencils[" + std::to_string(k) + "]")));
    }
    const gamerun::TempDir dir("paint-colours");
    // Shot 0: painted before any pencil was tapped; shot k: painted with pencil k. A stroke
    // before any tool is taken paints nothing.
    game.send("drag " + point(x - 12, y) + " " + point(x + 12, y) + " 0.2");
    game.send("wait 0.5");
    game.send("screenshot " + dir.file("untouched.png"));
    game.dump();
    const Picture untouched(dir.file("untouched.png"));
    ASSERT_TRUE(untouched.loaded());
    EXPECT_GT(worstChannel(untouched.rgb(static_cast<int>(x), static_cast<int>(y)), colours[0]),
              100)
        << "a stroke painted before a tool was taken";
    std::vector<Picture> shots;
    for (int k = 0; k <= 8; ++k) {
        // Nothing paints before a tool is taken; the scissors taken and let go leave the brush
        // in the hand with the colour it started with.
        game.send(k > 0 ? "tap @pencils[" + std::to_string(k) + "]" : "tap @toolButtons[3]");
        game.send("drag " + point(x - 12, y) + " " + point(x + 12, y) + " 0.2");
        game.send("wait 0.5");  // the pencil's little jump is over
        const std::string file = dir.file("shot" + std::to_string(k) + ".png");
        game.send("screenshot " + file);
        game.dump();
        shots.emplace_back(file);
        ASSERT_TRUE(shots.back().loaded()) << file;
    }
    // One long move, down the spot: the stamps in between paint the whole way from where the
    // finger was to where it is, and no further.
    const double reach = clearance * scaleY - 2;
    game.send("tap @pencils[7]");
    game.send("down " + point(x, y - reach));
    game.send("frames 1");
    game.send("move " + point(x, y + reach));
    game.send("frames 1");
    game.send("up " + point(x, y + reach));
    game.send("frames 1");
    game.send("screenshot " + dir.file("line.png"));
    game.dump();
    EXPECT_EQ(game.finish(), 0);
    const Picture line(dir.file("line.png"));
    ASSERT_TRUE(line.loaded());
    int unpainted = 0;
    for (int v = static_cast<int>(y - reach) + 1; v < y + reach - 1; ++v) {
        unpainted += worstChannel(line.rgb(static_cast<int>(x), v), colours[6]) > 4;
    }
    EXPECT_EQ(unpainted, 0) << "points of the stroke left unpainted";

    const int px = static_cast<int>(x), py = static_cast<int>(y);
    for (int k = 0; k <= 8; ++k) {
        const Rgb want = colours[k == 0 ? 0 : k - 1];
        EXPECT_LE(worstChannel(shots[k].rgb(px, py), want), 4) << "painted with pencil " << k;
        // The band across the stroke: as tall as the brush, to within a pixel or two.
        int top = py, bottom = py;
        while (worstChannel(shots[k].rgb(px, top - 1), want) <= 40 && top > py - 200) --top;
        while (worstChannel(shots[k].rgb(px, bottom + 1), want) <= 40 && bottom < py + 200) {
            ++bottom;
        }
        EXPECT_NEAR(bottom - top + 1, band, 3) << "the band of pencil " << k;
    }

    // The pencils: the centre of each, in the shot where it is in the hand (pencil 1 before any
    // tap) and in the others.
    auto centre = [&](int shot, int k) {
        const ScreenBox& b = pencils[k - 1];
        return shots[shot].rgb(static_cast<int>(b.cx()), static_cast<int>(b.cy()));
    };
    for (int k = 1; k <= 8; ++k) {
        const Rgb full = centre(k, k);
        ASSERT_GT(full.r + full.g + full.b, 150) << "pencil " << k << " shows no colour there";
        EXPECT_EQ(worstChannel(centre(k == 1 ? 0 : k, k), full), 0) << "pencil " << k;
        auto shade = [](int c) { return static_cast<int>(std::lround(c * 150.0 / 255.0)); };
        const Rgb rest{shade(full.r), shade(full.g), shade(full.b)};
        for (int shot = 0; shot <= 8; ++shot) {
            const bool inHand = shot == k || (shot == 0 && k == 1);
            EXPECT_EQ(worstChannel(centre(shot, k), inHand ? full : rest), 0)
                << "pencil " << k << " in shot " << shot;
        }
    }
}

}  // namespace
