// What a node needs from the engine that runs it: its timers, its actions, its input listeners,
// a place to outlive the current step, the window's size, the renderer, the frame's dt and the
// one random source. The nodes own this interface and the folders above them implement it
// (engine/core installs the running engine's), so a node never includes what lies above it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/math/Geometry.h"

namespace engine {

class Action;
class Node;
class Random;
class Renderer;
class Scheduler;

class NodeServices {
  public:
    virtual ~NodeServices() = default;

    // Timers count from the current frame.
    virtual Scheduler& scheduler() = 0;
    virtual uint64_t frame() const = 0;

    // The action manager lies above the nodes: an action is handed over whole, and one that is
    // not taken stays with the caller.
    virtual Action* runAction(Node* target, std::unique_ptr<Action>&& action) = 0;
    virtual void stopAllActions(const Node* target) = 0;
    virtual void stopAction(Action* action) = 0;
    virtual int actionCount(const Node* target) const = 0;

    virtual void removeListeners(const Node* node) = 0;
    // A detached node lives until the step is over, so its caller may still finish with it.
    virtual void keepUntilEndOfStep(std::shared_ptr<Node> node) = 0;

    // The design size of the window.
    virtual Size winSize() const = 0;
    // Null while no backend has set one.
    virtual Renderer* renderer() const = 0;
    virtual double frameDt() const = 0;
    virtual Random& random() = 0;
};

// The services the nodes use now; without any installed, ones where nothing runs.
NodeServices& nodeServices();
void installNodeServices(NodeServices* services);

}  // namespace engine
