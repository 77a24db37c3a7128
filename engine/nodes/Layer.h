// A full-screen node that game scenes derive from. Its position is its bottom-left corner and
// its anchor (the centre) is the pivot for scale and rotation. The automation dump lists
// every game layer with its class name and scalar members.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/nodes/Node.h"

namespace engine {

struct Member {
    std::string name;
    std::variant<int, float, bool> value;
};
using MemberList = std::vector<Member>;

class Layer : public Node {
  public:
    static std::shared_ptr<Layer> create();
    Layer();
    const char* nodeClass() const override { return "Layer"; }

    // Engine-side initialisation: full design size, centre anchor. False if it cannot be made.
    virtual bool init();

    // The game's class name ("MainScreen", "PlayArea", ...), empty for plain layers.
    virtual std::string gameClassName() const { return {}; }
    // Scalar members under their game names, for the dump.
    virtual void describeMembers(MemberList& out) const {}
};

class Scene : public Node {
  public:
    static std::shared_ptr<Scene> create();
    Scene();
    const char* nodeClass() const override { return "Scene"; }
};

}  // namespace engine
