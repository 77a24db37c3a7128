/*
 * Drives a game process through its screens with script commands and calls the visitor at named
 * points, so each wait decides what the visitor finds on screen. The finger tour lets the
 * treatment bot play up to the painting popup, passing the bot's moments on to the visitor, then
 * paints, cuts and pops balloons in the same process. The recorded visit replays a script on a
 * process the caller owns and leaves it running.
 */
#include "tests/game/PhaseTour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tests/game/TreatmentBot.h"

namespace phasetour {

namespace {

std::string at(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f", x, y);
    return text;
}

// The painting popup from its opening: two strokes of two colours and the eraser, then the cut
// and the balloons.
void paintCutAndPop(gamerun::GameProcess& game, const Visit& visit) {
    game.send("wait 2.1");  // touches count from 2.0 s
    visit(game, "paint");
    const gamerun::Json open = game.dump();
    const gamerun::Json* pato = gamerun::findNode(gamerun::fieldOf(open, "root"), "colorPato");
    ASSERT_NE(pato, nullptr);
    const gamerun::ScreenBox box = gamerun::screenBoxOf(*pato);
    const double x = box.x, y = box.y, w = box.w, h = box.h;
    // Both ends share one height, so the stroke is level; the tap must come first because it picks
    // what the drag draws with.
    auto stroke = [&](const char* pencil, double from, double to, double atY, const char* time) {
        game.send(std::string("tap ") + pencil);
        game.send("drag " + at(from, atY) + " " + at(to, atY) + " " + time);
    };
    stroke("@pencils[2]", x - 40, x + w + 40, y + h * 0.4, "0.5");
    stroke("@pencils[7]", x - 40, x + w + 40, y + h * 0.65, "0.5");
    // Runs at the first stroke's height but from 70% of the width, so it crosses only that
    // stroke's right-hand end.
    stroke("@toolButtons[1]", x + w * 0.7, x + w + 40, y + h * 0.4, "0.3");
    game.send("frames 1");
    visit(game, "painted");
    game.send("drag @toolButtons[3] " + at(x + w / 2, y - 30) + " 0.5");
    game.send("wait 0.3");
    visit(game, "cut");
    EXPECT_NE(gamerun::findNode(gamerun::fieldOf(game.dump(), "root"), "scissors"), nullptr)
        << "the cut did not start";
    game.send("wait 1.5");
    EXPECT_NE(gamerun::findLayer(game.dump(), "BallonPop"), nullptr);
    game.send("wait 4.0");  // balloons in the air
    visit(game, "balloons");
    EXPECT_NE(gamerun::findLayer(game.dump(), "BallonPop"), nullptr);
}

}  // namespace

void menus(const std::vector<std::string>& args, const Visit& visit) {
    gamerun::GameProcess game(args);
    game.send("wait 1.0");
    visit(game, "splash");
    game.send("wait 3.0");
    visit(game, "main-screen");
    game.send("wait 3.2");
    game.send("tap @playButton");
    game.send("wait 3.0");
    visit(game, "level-screen");
    EXPECT_EQ(game.finish(), 0);
}

void recordedVisitToPainting(gamerun::GameProcess& game) {
    std::istringstream visit(gamerun::scriptText("visit/finger1.script"));
    for (std::string line; std::getline(visit, line);) {
        if (line == "wait 2.1") break;  // the popup is open
        if (line.empty() || line.starts_with('#') || line == "dump") continue;
        game.send(line);
    }
    EXPECT_NE(gamerun::findLayer(game.dump(), "Paint_Popup"), nullptr)
        << "the recorded visit did not reach the painting popup";
}

void finger(int finger, const std::vector<std::string>& args, const Visit& visit) {
    treatmentbot::TreatmentBot bot(finger, args);
    // Captures by reference: the visitor and the bot must both outlive the play that calls this.
    bot.onMoment = [&](const std::string& moment) { visit(bot.game(), moment); };
    const treatmentbot::Measured m = bot.playToPaintPopup();
    for (const auto& failure : m.failures) ADD_FAILURE() << failure;
    // A failed assertion here returns at once, whereas one inside paintCutAndPop leaves only that
    // helper and the exit status is still checked.
    ASSERT_TRUE(m.paintPopupOpened);
    paintCutAndPop(bot.game(), visit);
    EXPECT_EQ(bot.game().finish(), 0);
}

}  // namespace phasetour
