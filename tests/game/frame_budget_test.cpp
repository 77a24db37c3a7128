// A whole visit of finger 1 (tests/scripts/visit), every frame drawn as a window draws it and
// every frame's renderer figures read from a dump after it: splash, main screen, the fade to the
// level screen, the fade into the treatment, every stage, the chooser, the painting and the
// balloons. No frame may cost more than 8 draw calls or shade more than 2.33 times the screen's
// pixels (BOOBOO_MAX_SCREENS sets another bound for a look at the margin); a frame over either is
// named with its number, time and phase, and the most of every phase is listed. The visit's
// script is played as it is, with each of its waits, taps and drags cut into single frames.
//
//     ctest --test-dir build/release -R FrameBudget
//     BOOBOO_MAX_SCREENS=2.33 BOOBOO_RENDER_FIGURES=1 build/release/game_tests
//     --gtest_filter='FrameBudget.*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/GameRun.h"

namespace {

constexpr int kMaxDrawCalls = 8;
constexpr double kMaxScreensShaded = 2.33;
constexpr int kFps = 60;

using gamerun::fieldOf;
using gamerun::Json;

struct Point {
    double x = 0, y = 0;
};

std::string pointText(Point p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f,%.3f", p.x, p.y);
    return text;
}

// Where the game is: the scene's layers, the transition and the treatment's phase and stage.
std::string phaseOf(const Json& dump) {
    std::string phase;
    for (const Json& layer : fieldOf(dump, "layers").items()) {
        if (!phase.empty()) phase += "+";
        phase += fieldOf(layer, "class").string();
        if (const Json* members = layer.member("members")) {
            if (const Json* stage = members->member("_stage")) {
                phase += " stage " + std::to_string(static_cast<int>(stage->number()));
            }
        }
        if (const Json* page = layer.member("phase")) {
            phase += " phase " + std::to_string(static_cast<int>(page->number()));
        }
    }
    const Json& transition = fieldOf(dump, "transition");
    if (!transition.isNull()) phase += ", in a " + fieldOf(transition, "kind").string();
    return phase.empty() ? "no layer" : phase;
}

class FrameBudget : public ::testing::Test {
  protected:
    // One frame on, then its figures.
    void step() {
        game_.send("frames 1");
        last_ = game_.dump();
        ASSERT_TRUE(game_.alive()) << "the game ended at frame " << frames_;
        ++frames_;
        const Json& figures = fieldOf(last_, "renderer");
        const double screen =
            fieldOf(last_, "window")[0].number() * fieldOf(last_, "window")[1].number();
        const int draws = static_cast<int>(fieldOf(figures, "drawCalls").number());
        const double screens = fieldOf(figures, "pixelsShaded").number() / screen;
        const std::string phase = phaseOf(last_);
        Worst& worst = worst_[phase];
        worst.draws = std::max(worst.draws, draws);
        worst.screens = std::max(worst.screens, screens);
        if (draws >= 1 && draws <= kMaxDrawCalls && screens <= maxScreens_) return;
        std::ostringstream what;
        what << "frame " << fieldOf(last_, "frame").number() << " ("
             << fieldOf(last_, "time").number() << " s) in " << phase << ": " << draws
             << " draw calls, " << screens << " screens shaded";
        over_.push_back(what.str());
    }
    void steps(int64_t count) {
        for (int64_t i = 0; i < count && !HasFatalFailure(); ++i) step();
    }

    // A point of the script: "x,y", or "@NAME", the centre of the topmost node of that name.
    Point resolve(const std::string& word) {
        if (word.empty() || word[0] != '@') {
            Point p;
            EXPECT_EQ(std::sscanf(word.c_str(), "%lf,%lf", &p.x, &p.y), 2) << word;
            return p;
        }
        auto named = gamerun::nodesNamed(fieldOf(last_, "root"), word.substr(1));
        EXPECT_FALSE(named.empty()) << word << " at frame " << frames_;
        if (named.empty()) return {};
        const gamerun::ScreenBox box = gamerun::screenBoxOf(*named.back());
        return {box.cx(), box.cy()};
    }

    // Plays one line of the visit, a frame at a time.
    void play(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb.empty() || verb[0] == '#' || verb == "dump" || verb == "quit") return;
        if (verb == "wait" || verb == "frames") {
            double amount = 0;
            words >> amount;
            steps(verb == "wait" ? std::llround(amount * kFps) : std::llround(amount));
        } else if (verb == "tap") {
            std::string at;
            words >> at;
            const Point p = resolve(at);
            game_.send("down " + pointText(p));
            step();
            game_.send("up " + pointText(p));
        } else if (verb == "drag") {
            std::string from, to;
            double seconds = 0;
            words >> from >> to >> seconds;
            const Point a = resolve(from), b = resolve(to);
            game_.send("down " + pointText(a));
            step();
            const int64_t count = std::llround(seconds * kFps);
            for (int64_t i = 1; i <= count && !HasFatalFailure(); ++i) {
                const double along = static_cast<double>(i) / static_cast<double>(count);
                game_.send("move " +
                           pointText({a.x + (b.x - a.x) * along, a.y + (b.y - a.y) * along}));
                step();
            }
            game_.send("up " + pointText(b));
        } else {
            game_.send(line);  // down, move, up, key, background, foreground: delivered next frame
        }
    }

    struct Worst {
        int draws = 0;
        double screens = 0;
    };
    const double maxScreens_ = std::getenv("BOOBOO_MAX_SCREENS")
                                   ? std::atof(std::getenv("BOOBOO_MAX_SCREENS"))
                                   : kMaxScreensShaded;
    gamerun::GameProcess game_{{"--draw-frames"}};
    Json last_;
    int frames_ = 0;
    std::vector<std::string> over_;
    std::map<std::string, Worst> worst_;
};

TEST_F(FrameBudget, EveryFrameOfAVisit) {
    last_ = game_.dump();
    std::istringstream script(gamerun::scriptText("visit/finger1.script"));
    for (std::string line; std::getline(script, line) && !HasFatalFailure();) play(line);
    EXPECT_EQ(game_.finish(), 0) << game_.errors();
    // The visit got to the balloons, so it walked every phase.
    EXPECT_TRUE(std::any_of(worst_.begin(), worst_.end(), [](const auto& phase) {
        return phase.first.find("Ballon") != std::string::npos ||
               phase.first.find("Balloon") != std::string::npos;
    })) << "the visit ended before the balloons";
    std::string worst;
    for (const auto& [phase, figures] : worst_) {
        char row[200];
        std::snprintf(row, sizeof row, "  %-48s %2d draw calls, %.2f screens\n", phase.c_str(),
                      figures.draws, figures.screens);
        worst += row;
    }
    std::string frames;
    for (size_t i = 0; i < over_.size() && i < 40; ++i) frames += "  " + over_[i] + "\n";
    EXPECT_TRUE(over_.empty()) << over_.size() << " of " << frames_ << " frames over the budget:\n"
                               << frames << "the most of each phase:\n"
                               << worst;
    if (std::getenv("BOOBOO_RENDER_FIGURES")) std::printf("%s", worst.c_str());
}

}  // namespace
