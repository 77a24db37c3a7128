/*
 * Turns one dump of the running game into a flat record that tests can query. The constructor
 * walks the node tree once, filing balloons in a list and other named nodes in a map, and keeps
 * the dump because later queries still read flags and members from it. On top of those queries,
 * depthOf ranks how far the game has come, and progressKey condenses the state into a string that
 * can be compared between dumps.
 */
#include "tests/game/MonkeySight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace monkey {

using gamerun::fieldOf;
using gamerun::Json;

// gone_ is worked out from the member dump_, which must stay declared before it, because the
// parameter has already been moved from. treatment_ is a pointer got from dump_, so the dump has
// to live as long as the sight.
Sight::Sight(Json dump, int width, int height)
    : dump_(std::move(dump)), gone_(dump_.isNull()), width_(width), height_(height) {
    if (gone_) return;
    collect(fieldOf(dump_, "root"), true);
    for (const Json& layer : fieldOf(dump_, "layers").items()) {
        layers_.push_back(fieldOf(layer, "class").string());
    }
    treatment_ = gamerun::findTreatmentMembers(dump_);
}

double Sight::time() const {
    return fieldOf(dump_, "time").number();
}

bool Sight::input() const {
    return fieldOf(dump_, "input").boolean();
}

bool Sight::inTransition() const {
    return !fieldOf(dump_, "transition").isNull();
}

bool Sight::hasLayer(std::string_view cls) const {
    return std::find(layers_.begin(), layers_.end(), cls) != layers_.end();
}

// Outside the treatment scene this marks the test as failed but still returns 0, so the caller
// runs on.
int Sight::member(std::string_view name) const {
    EXPECT_TRUE(inTreatment()) << "the monkey read " << name << " outside the treatment scene";
    return treatment_ ? static_cast<int>(fieldOf(*treatment_, name).number()) : 0;
}

bool Sight::toolActive() const {
    return treatment_ && fieldOf(*treatment_, "_toolActive").boolean();
}

int Sight::pops() const {
    const Json* game = gamerun::findLayer(dump_, "BallonPop");
    return game ? static_cast<int>(fieldOf(fieldOf(*game, "members"), "_popCount").number()) : 0;
}

const Seen* Sight::find(const std::string& name) const {
    auto it = nodes_.find(name);
    return it == nodes_.end() ? nullptr : &it->second;
}

const Seen* Sight::reachable(const std::string& name) const {
    const Seen* s = find(name);
    // A centre exactly on the far edge is outside: in a window 480 wide, x = 479.5 counts and x =
    // 480 does not.
    return s && s->shown && onScreen(s->cx(), s->cy()) ? s : nullptr;
}

std::vector<std::string> Sight::reachableWith(std::string_view prefix) const {
    std::vector<std::string> names;
    for (const auto& [name, seen] : nodes_) {
        if (name.starts_with(prefix) && reachable(name)) names.push_back(name);
    }
    return names;
}

bool Sight::zoomedIn() const {
    const Seen* finger = find("finger");
    return finger && finger->sx > 0.85;
}

int Sight::wetDrops() const {
    int wet = 0;
    for (int i = 0; i < 35; ++i) {
        const Seen* d = find("drops[" + std::to_string(i) + "]");
        // A drop that is missing, or just short of full opacity at 254, does not count as wet.
        wet += d && d->opacity == 255 ? 1 : 0;
    }
    return wet;
}

void Sight::collect(const Json& node, bool parentShown) {
    const gamerun::ScreenBox box = gamerun::screenBoxOf(node);
    const bool visible = fieldOf(node, "visible").boolean();
    const double opacity = fieldOf(node, "opacity").number();
    Seen s{box.x,
           box.y,
           box.w,
           box.h,
           fieldOf(node, "sx").number(),
           static_cast<int>(opacity),
           static_cast<int>(fieldOf(node, "tag").number()),
           false};
    s.shown = parentShown && visible && s.w > 1 && s.h > 1 && opacity > 0;
    const std::string& name = fieldOf(node, "name").string();
    // Balloons share one name, so in the map each would overwrite the one before.
    if (name == "balloon")
        balloons_.push_back(s);
    else if (!name.empty())
        nodes_[name] = s;  // later in draw order is on top
    for (const Json& child : fieldOf(node, "children").items()) {
        // Only visibility passes down; a parent's size and opacity do not, so a child of an empty
        // box can still be shown.
        collect(child, parentShown && visible);
    }
}

std::pair<int, std::string> depthOf(const Sight& s) {
    // The first match wins, so an overlay outranks the scene beneath it. Stage 12 gives 22, still
    // below the chooser's 30, and three pops give 43.
    if (s.hasLayer("BallonPop")) {
        const int pops = s.pops();
        return {40 + pops, "balloon game, " + std::to_string(pops) + " popped"};
    }
    if (s.hasLayer("Paint_Popup")) return {35, "painting popup"};
    if (s.hasLayer("Banded_Popup")) return {30, "bandage chooser"};
    if (s.inTreatment()) {
        if (s.zoomedIn()) return {10 + s.stage(), "stage " + std::to_string(s.stage())};
        if (s.washing()) return {3, "washing"};
        return {4, "drying"};
    }
    if (s.scene() == "LevelScreen") return {2, "level screen"};
    if (s.scene() == "MainScreen") return {1, "main screen"};
    return {0, "splash"};
}

std::string progressKey(const Sight& s) {
    std::ostringstream key;
    key << s.scene();
    for (const char* overlay : {"Banded_Popup", "Paint_Popup", "BallonPop"}) {
        key << (s.hasLayer(overlay) ? "+" : "-");
    }
    if (s.inTreatment()) {
        key << " st" << s.stage() << " ph" << s.member("phase") << " wet" << s.wetDrops() << " wipe"
            << s.member("_wipeCount") << " zoom" << s.zoomedIn();
        for (const char* faded : {"injuries[1]", "water", "iceInjury", "sprayInjury", "monster1",
                                  "monster2", "katoPiece1", "katoPiece2"}) {
            // A missing node gets its own word, so its vanishing changes the key just as a fade
            // does.
            const Seen* f = s.find(faded);
            key << " " << (f ? std::to_string(f->opacity) : "gone");
        }
        for (const char* germ : {"germ1", "germ2", "germ3"}) {
            const Seen* g = s.find(germ);
            key << (g && g->tag == 10 ? "x" : "o");
        }
    }
    key << " pops" << s.pops();
    return key.str();
}

}  // namespace monkey
