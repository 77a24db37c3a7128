// What the monkey sees in one dump: the named nodes with their boxes on screen and whether a
// finger can reach them, the balloons, the layers, the treatment scene's members, and from
// these how deep in the game it is and whether anything has changed. Every field it reads must
// be in the dump (a missing one fails the test); a node that comes and goes is asked for with
// find, which may give null.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/game/GameRun.h"

namespace monkey {

// One node as the child sees it.
struct Seen {
    double x = 0, y = 0, w = 0, h = 0;
    double sx = 1;
    int opacity = 255;
    int tag = -1;
    bool shown = false;  // it and every parent visible, with a size
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

class Sight {
  public:
    // A sight of nothing: the game has gone.
    Sight() = default;
    Sight(gamerun::Json dump, int width, int height);
    Sight(const Sight&) = delete;
    Sight& operator=(const Sight&) = delete;

    bool gone() const { return gone_; }
    double time() const;
    bool input() const;
    bool inTransition() const;
    bool hasLayer(std::string_view cls) const;
    std::string scene() const { return layers_.empty() ? "" : layers_.front(); }
    bool inTreatment() const { return treatment_ != nullptr; }
    // A member of the treatment scene, which must be on.
    int member(std::string_view name) const;
    int stage() const { return member("_stage"); }
    // The treatment scene's tool in the hand; false when the scene is not on.
    bool toolActive() const;
    // Balloons popped: 0 when the balloon game is not on.
    int pops() const;

    // The top-most node of that name, if any.
    const Seen* find(const std::string& name) const;
    // Shown, and its centre inside the window: a finger can reach it.
    const Seen* reachable(const std::string& name) const;
    bool onScreen(double x, double y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }
    const std::vector<Seen>& balloons() const { return balloons_; }
    // Names of the reachable nodes that start with `prefix`.
    std::vector<std::string> reachableWith(std::string_view prefix) const;
    bool zoomedIn() const;
    int wetDrops() const;
    // Zoomed out before the first wipe and not yet all wet: the shower's turn; then the napkin's.
    bool washing() const { return member("_wipeCount") == 0 && wetDrops() < 35; }

  private:
    void collect(const gamerun::Json& node, bool parentShown);

    const gamerun::Json dump_{};
    bool gone_ = true;
    int width_ = 0, height_ = 0;
    std::map<std::string, Seen> nodes_;
    std::vector<Seen> balloons_;
    std::vector<std::string> layers_;
    const gamerun::Json* treatment_ = nullptr;
};

// How deep a dump is in the game: a rank to compare and a name to print.
std::pair<int, std::string> depthOf(const Sight& s);

// What counts as getting on: any of these changing to a value not seen in this scene.
std::string progressKey(const Sight& s);

}  // namespace monkey
