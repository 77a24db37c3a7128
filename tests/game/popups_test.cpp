// The three overlays played through the real game: a child's taps and strokes in window
// pixels, the real clock, the real scene tree. The chooser dresses the bandage; the painting
// shows inside the picture's outline only, under the finger, and the eraser takes it away;
// the scissors cut and hand over to the balloon game; five pink pops lead to the level screen.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"
#include "tests/game/TreatmentBot.h"

using gamerun::fieldOf;
using gamerun::findLayer;
using gamerun::findNode;
using gamerun::GameProcess;
using gamerun::Json;
using gamerun::nodesNamed;
using gamerun::ScreenBox;
using gamerun::screenBoxOf;
using treatmentbot::TreatmentBot;

namespace fs = std::filesystem;

namespace {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class Picture {
  public:
    explicit Picture(const std::string& file) {
        unsigned char* data = stbi_load(file.c_str(), &width, &height, nullptr, 4);
        if (data) pixels.assign(data, data + static_cast<size_t>(width) * height * 4);
        stbi_image_free(data);
    }
    bool loaded() const { return !pixels.empty(); }
    Rgba at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string assetFile(const std::string& name) {
    return (fs::path(BOOBOO_SCRIPTS) / ".." / ".." / "assets" / "game" / name).string();
}

std::string point(double x, double y) {
    return std::to_string(static_cast<int>(std::lround(x))) + "," +
           std::to_string(static_cast<int>(std::lround(y)));
}

std::string centreOf(const Json& node) {
    const ScreenBox b = screenBoxOf(node);
    return point(b.cx(), b.cy());
}

// A missing layer or member fails the test rather than reading as 0.
const Json& layerMember(const Json& dump, std::string_view cls, std::string_view member) {
    static const Json none;
    const Json* layer = findLayer(dump, cls);
    EXPECT_NE(layer, nullptr) << "no layer " << cls;
    return layer ? gamerun::fieldOf(fieldOf(*layer, "members"), member) : none;
}

// Event lines seen so far containing `text`.
size_t countOf(const GameProcess& game, std::string_view text) {
    size_t n = 0;
    for (const auto& line : game.output()) n += line.find(text) != std::string::npos;
    return n;
}
bool has(const GameProcess& game, std::string_view text) {
    return countOf(game, text) > 0;
}
// The time of the first (or last) event line containing `text`, or -1.
double timeOf(const GameProcess& game, std::string_view text, bool last = false) {
    double found = -1;
    for (const auto& line : game.output()) {
        if (!line.starts_with('[') || line.find(text) == std::string::npos) continue;
        found = std::stod(line.substr(1));
        if (!last) break;
    }
    return found;
}
// A child on finger 1, played by the treatment bot up to the painting popup (choosing
// bandage design 3 on the way).
class AtThePaintingPopup : public ::testing::Test {
  protected:
    void SetUp() override {
        const treatmentbot::Measured measured = bot.playToPaintPopup();
        ASSERT_TRUE(measured.paintPopupOpened) << "the treatment bot did not reach the popup";
    }
    TreatmentBot bot{1};
    GameProcess& game = bot.game();
};

// ---------------------------------------------------------------------------------------
// The bandage chooser

using BandageChooser = AtThePaintingPopup;

TEST_F(BandageChooser, TheDesignTappedDressesTheBandageAndTheChooserClosed) {
    const Json now = game.dump();
    EXPECT_EQ(findLayer(now, "Banded_Popup"), nullptr);
    EXPECT_EQ(fieldOf(fieldOf(now, "globals"), "SelectedBandage").number(), 3);
    const Json* bandage = findNode(fieldOf(now, "root"), "bandage");
    ASSERT_NE(bandage, nullptr);
    EXPECT_EQ(fieldOf(*bandage, "texture").string(), "Use_Bandage_3.png");
    EXPECT_TRUE(fieldOf(*bandage, "visible").boolean());
}

// ---------------------------------------------------------------------------------------
// The painting popup

class PaintingPopup : public AtThePaintingPopup {
  protected:
    void SetUp() override {
        AtThePaintingPopup::SetUp();
        if (HasFatalFailure()) return;
        game.send("wait 2.1");  // mask at 1.0 s, touches from 2.0 s
        opened = game.dump();
        ASSERT_NE(findLayer(opened, "Paint_Popup"), nullptr);
        const Json* pato = findNode(fieldOf(opened, "root"), "colorPato");
        ASSERT_NE(pato, nullptr);
        picture = screenBoxOf(*pato);
    }

    // The window point of a pixel of "Color_pato.png" (row 0 at the top).
    double screenX(double u) const { return picture.x + u * picture.w / copy.width; }
    double screenY(double v) const { return picture.y + v * picture.h / copy.height; }
    bool insideOutline(int u, int v) const {
        // Well inside the white of the hole cutter, clear of its edges and the brush's fringe.
        for (int du = -4; du <= 4; du += 4) {
            for (int dv = -4; dv <= 4; dv += 4) {
                Rgba c = copy.at(u + du, v + dv);
                if (c.a < 250 || c.r < 250) return false;
            }
        }
        return true;
    }
    // The copy row with the longest white run: where a stroke crosses the most fill.
    int widestFillRow(int from, int to) const {
        int best = from, bestRun = -1;
        for (int v = from; v < to; ++v) {
            int run = 0;
            for (int u = 0; u < copy.width; ++u) run += insideOutline(u, v);
            if (run > bestRun) bestRun = run, best = v;
        }
        return best;
    }
    void stroke(double fromX, double toX, double y) {
        game.send("drag " + point(fromX, y) + " " + point(toX, y) + " 0.5");
    }

    const gamerun::TempDir shots{"painting"};
    const std::string& dir = shots.path();
    Json opened;
    ScreenBox picture;
    Picture copy{assetFile("Color_pato copy.png")};
};

TEST_F(PaintingPopup, PaintShowsUnderTheFingerInsideTheOutlineOnlyAndTheEraserTakesItAway) {
    ASSERT_TRUE(copy.loaded());
    game.send("screenshot " + dir + "/before.png");

    const int upperRow = widestFillRow(copy.height / 4, copy.height / 2);
    const int lowerRow = widestFillRow(copy.height / 2 + 20, copy.height * 3 / 4 + 20);
    const double left = picture.x - 60, right = picture.x + picture.w + 60;

    game.send("tap @pencils[2]");
    stroke(left, right, screenY(upperRow));
    game.send("tap @pencils[7]");
    stroke(left, right, screenY(lowerRow));
    // The eraser over the right half of the upper stroke.
    game.send("tap @toolButtons[1]");
    stroke(screenX(copy.width / 2.0 + 20), right, screenY(upperRow));
    game.send("frames 1");
    game.send("screenshot " + dir + "/after.png");
    Json painted = game.dump();
    EXPECT_EQ(layerMember(painted, "Paint_Popup", "_paintMode").number(), 1);

    Picture before(dir + "/before.png"), after(dir + "/after.png");
    ASSERT_TRUE(before.loaded() && after.loaded());
    const Rgba pink{215, 26, 101, 255}, blue{40, 163, 234, 255};

    auto tally = [&](int row, int uFrom, int uTo, Rgba colour, int dy) {
        int inside = 0, coloured = 0;
        for (int u = uFrom; u < uTo; ++u) {
            if (!insideOutline(u, row)) continue;
            ++inside;
            const int x = static_cast<int>(screenX(u + 0.5));
            const int y = static_cast<int>(screenY(row + 0.5)) + dy;
            coloured += near(after.at(x, y), colour, 40);
        }
        return std::pair{inside, coloured};
    };

    // Under the finger, inside the outline: the pencil's colour.
    auto [pinkInside, pinkColoured] = tally(upperRow, 0, copy.width / 2 - 10, pink, 0);
    ASSERT_GT(pinkInside, 20);
    EXPECT_GT(pinkColoured, pinkInside * 9 / 10);
    auto [blueInside, blueColoured] = tally(lowerRow, 0, copy.width, blue, 0);
    ASSERT_GT(blueInside, 20);
    EXPECT_GT(blueColoured, blueInside * 9 / 10);

    // 30 pixels off the stroke the picture is untouched: the paint is not beside the finger.
    for (int dy : {-30, 30}) {
        EXPECT_EQ(tally(upperRow, 0, copy.width / 2 - 10, pink, dy).second, 0) << dy;
    }

    // Erased: the right half of the upper stroke is the picture again.
    int erasedInside = 0, erasedBack = 0;
    for (int u = copy.width / 2 + 40; u < copy.width; ++u) {
        if (!insideOutline(u, upperRow)) continue;
        ++erasedInside;
        const int x = static_cast<int>(screenX(u + 0.5)), y = static_cast<int>(screenY(upperRow));
        erasedBack += near(after.at(x, y), before.at(x, y), 12);
    }
    ASSERT_GT(erasedInside, 10);
    EXPECT_GT(erasedBack, erasedInside * 9 / 10);

    // Outside the picture the strokes left the board as it was.
    for (int row : {upperRow, lowerRow}) {
        const int y = static_cast<int>(screenY(row));
        for (int x = static_cast<int>(left) + 5; x < picture.x - 8; ++x) {
            ASSERT_TRUE(near(after.at(x, y), before.at(x, y), 12)) << x << "," << y;
        }
        for (int x = static_cast<int>(picture.x + picture.w) + 8; x < right - 5; ++x) {
            ASSERT_TRUE(near(after.at(x, y), before.at(x, y), 12)) << x << "," << y;
        }
    }
}

TEST_F(PaintingPopup, ScissorsCutOutThePictureAndTheBalloonGameBegins) {
    // A pair taken and let go away from the picture only goes away again.
    game.send("tap @toolButtons[3]");
    game.send("frames 1");
    Json released = game.dump();
    EXPECT_EQ(findNode(fieldOf(released, "root"), "scissors"), nullptr);
    EXPECT_EQ(layerMember(released, "Paint_Popup", "_paintMode").number(), 1);

    // Dragged onto the picture's edge: the cut.
    const Json* button = findNode(fieldOf(released, "root"), "toolButtons[3]");
    ASSERT_NE(button, nullptr);
    const double cutX = picture.x + picture.w / 2;
    const double cutY = picture.y - 30;  // the pair's blades reach up from the finger
    game.send("drag @toolButtons[3] " + point(cutX, cutY) + " 0.5");
    game.send("wait 0.3");
    game.send("screenshot " + dir + "/cut.png");
    Json cutting = game.dump();
    ASSERT_NE(findNode(fieldOf(cutting, "root"), "scissors"), nullptr) << "the cut did not start";
    EXPECT_GT(fieldOf(gamerun::nodeIn(cutting, "scissors"), "actions").number(), 0);
    EXPECT_LT(fieldOf(gamerun::nodeIn(cutting, "colorPato"), "opacity").number(), 255);

    game.send("wait 1.5");
    Json done = game.dump();
    EXPECT_EQ(findLayer(done, "Paint_Popup"), nullptr);
    ASSERT_NE(findLayer(done, "BallonPop"), nullptr);
    EXPECT_EQ(fieldOf(gamerun::nodeIn(done, "levelButton"), "x").number(), 1000000);
    const Json* finger = findNode(fieldOf(done, "root"), "finger");
    EXPECT_NEAR(fieldOf(*finger, "sx").number(), 0.7, 1e-4);
    const int leg = static_cast<int>(fieldOf(fieldOf(done, "globals"), "SelectedLeg").number());
    EXPECT_TRUE(fieldOf(gamerun::nodeIn(done, "nails[" + std::to_string(leg - 1) + "]"), "visible")
                    .boolean());
    EXPECT_FALSE(fieldOf(gamerun::nodeIn(done, "bandage"), "visible").boolean());
    EXPECT_FALSE(fieldOf(gamerun::nodeIn(done, "panelThumbs[13]"), "visible").boolean());
    EXPECT_TRUE(has(game, "log: _syP=="));
    EXPECT_TRUE(has(game, "log: _sy=="));
}

// ---------------------------------------------------------------------------------------
// The balloon game

class BalloonGame : public AtThePaintingPopup {
  protected:
    void SetUp() override {
        AtThePaintingPopup::SetUp();
        if (HasFatalFailure()) return;
        cutThePicture();
        ASSERT_NE(findLayer(game.dump(), "BallonPop"), nullptr);
        game.send("wait 2.1");
        const Json now = game.dump();
        window = {fieldOf(now, "window")[0].number(), fieldOf(now, "window")[1].number()};
    }
    std::vector<const Json*> balloons(const Json& dump) const {
        return nodesNamed(fieldOf(dump, "root"), "balloon");
    }
    // A balloon wholly in the window and not overlapped by any other balloon. Pink is what the
    // child sees: the pink picture, whatever the balloon's tag.
    const Json* clearBalloon(const Json& dump, bool pink) const {
        auto all = balloons(dump);
        for (const Json* b : all) {
            const bool looksPink = fieldOf(*b, "texture").string() == "balloons02.png";
            if (looksPink != pink || fieldOf(*b, "sx").number() == 0) continue;
            const ScreenBox box = screenBoxOf(*b);
            if (box.y < 40 || box.y + box.h > window.second - 40) continue;
            bool alone = true;
            for (const Json* other : all) {
                if (other == b || fieldOf(*other, "sx").number() == 0) continue;
                const ScreenBox o = screenBoxOf(*other);
                alone = alone && (o.x > box.x + box.w || o.x + o.w < box.x || o.y > box.y + box.h ||
                                  o.y + o.h < box.y);
            }
            if (alone) return b;
        }
        return nullptr;
    }
    int pops(const Json& dump) const {
        return static_cast<int>(layerMember(dump, "BallonPop", "_popCount").number());
    }

    // The scissors dragged from their button onto the picture's edge, and the cut played out.
    void cutThePicture() {
        game.send("wait 2.1");
        const Json open = game.dump();
        const Json* pato = findNode(fieldOf(open, "root"), "colorPato");
        ASSERT_NE(pato, nullptr);
        const ScreenBox picture = screenBoxOf(*pato);
        game.send("drag @toolButtons[3] " + point(picture.x + picture.w / 2, picture.y - 30) +
                  " 0.5");
        game.send("wait 1.7");
    }
    std::pair<double, double> window;
};

TEST_F(BalloonGame, FivePinkPopsLeadBackToTheLevelScreen) {
    const gamerun::TempDir shots("balloons");
    const std::string& dir = shots.path();
    bool triedOtherColour = false;
    size_t mostBalloons = 0;
    for (int step = 0; step < 600; ++step) {
        Json now = game.dump();
        mostBalloons = std::max(mostBalloons, balloons(now).size());
        if (pops(now) == 5) break;
        if (step == 40) game.send("screenshot " + dir + "/balloons.png");
        if (!triedOtherColour) {
            if (const Json* other = clearBalloon(now, false)) {
                game.send("tap " + centreOf(*other));
                triedOtherColour = true;
                EXPECT_EQ(pops(game.dump()), pops(now)) << "a balloon of another colour popped";
                continue;
            }
        }
        if (const Json* pink = clearBalloon(now, true)) {
            const int before = pops(now);
            game.send("tap " + centreOf(*pink));
            EXPECT_EQ(pops(game.dump()), before + 1);
        } else {
            game.send("frames 3");
        }
    }
    Json won = game.dump();
    ASSERT_EQ(pops(won), 5);
    EXPECT_TRUE(triedOtherColour);
    EXPECT_EQ(fieldOf(gamerun::nodeIn(won, "countLabel"), "text").string(), "5/5");
    EXPECT_EQ(countOf(game, "log: ballonTag=="), 5u);
    // Balloons leave once out of sight: never more in the scene than can be in the air.
    EXPECT_LE(mostBalloons, 8u);
    EXPECT_GT(layerMember(won, "BallonPop", "_ballonCount").number(), 10);

    // The fifth pop's tap ends one frame after it began; the fade starts 1.0 s after that.
    const double lastPop = timeOf(game, "log: ballonTag==", true);
    game.send("wait 1.1");
    game.dump();
    EXPECT_NEAR(timeOf(game, "scene: LevelScreen fade 1"), lastPop + 1.0 + 1.0 / 60, 1e-3);
    game.send("wait 1.1");
    Json level = game.dump();
    EXPECT_EQ(fieldOf(fieldOf(level, "layers")[0], "class").string(), "LevelScreen");

    // The visit leaves a sticker on its finger's card, in the card's top-right corner, and on
    // no other card.
    const Json& card = gamerun::nodeIn(level, "legs[1]");
    const Json* sticker = findNode(card, "stickers[1]");
    ASSERT_NE(sticker, nullptr) << "no sticker on the treated finger's card";
    EXPECT_EQ(fieldOf(*sticker, "texture").string(), "LS_sticker.png");
    EXPECT_TRUE(fieldOf(*sticker, "visible").boolean());
    const ScreenBox cardBox = screenBoxOf(card);
    const ScreenBox stickerBox = screenBoxOf(*sticker);
    EXPECT_GT(stickerBox.x, cardBox.x + cardBox.w / 2) << "on the right half";
    EXPECT_LT(stickerBox.y + stickerBox.h, cardBox.y + cardBox.h / 2) << "on the top half";
    for (const char* other : {"stickers[2]", "stickers[3]", "stickers[4]"}) {
        EXPECT_EQ(findNode(fieldOf(level, "root"), other), nullptr) << other;
    }
}

TEST_F(BalloonGame, BackKeyQuitsTheApplication) {
    const size_t levelScreens = countOf(game, "scene: LevelScreen");
    game.send("key back");
    game.send("frames 2");
    EXPECT_EQ(game.finish(), 0);
    EXPECT_TRUE(has(game, "log: You pressed back button"));
    EXPECT_TRUE(has(game, "exit: 0"));
    EXPECT_EQ(countOf(game, "scene: LevelScreen"), levelScreens);
}

}  // namespace
