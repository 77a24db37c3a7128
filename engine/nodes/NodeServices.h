// What a node needs from the engine that runs it: its timers, its actions, its input listeners,
// a place to outlive the current step, the window's size, the renderer, the frame's dt and the
// one random source. The nodes own these interfaces and the folders above them implement them
// (the action manager, the event dispatcher and the engine, which engine/core installs), so a
// node never includes what lies above it.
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

// What a node asks of the action manager. An action comes as a pointer the manager owns from
// then on, since only what lies above the nodes knows how to destroy one.
class NodeActions {
  public:
    // The action runs on the target from the next frame; a removed target's is destroyed at once.
    virtual Action* run(Node* target, Action* action, uint64_t frame) = 0;
    virtual void removeAllFromTarget(const Node* target) = 0;
    virtual int countForTarget(const Node* target) const = 0;

  protected:
    ~NodeActions() = default;
};

// What a node asks of the input: to forget its listeners when it leaves the tree.
class NodeListeners {
  public:
    virtual void removeListenersForNode(const Node* node) = 0;

  protected:
    ~NodeListeners() = default;
};

class NodeServices {
  public:
    virtual Scheduler& scheduler() = 0;
    virtual NodeActions& actions() = 0;
    virtual NodeListeners& dispatcher() = 0;
    // The frame being run and its dt: timers and actions count from it.
    virtual uint64_t frame() const = 0;
    virtual double lastDt() const = 0;
    // A detached node lives until the step is over, so its caller may still finish with it.
    virtual void keepUntilEndOfStep(std::shared_ptr<Node> node) = 0;
    // The design size of the window.
    virtual Size winSize() const = 0;
    // Null while no backend has set one.
    virtual Renderer* renderer() const = 0;
    virtual Random& random() = 0;

  protected:
    ~NodeServices() = default;
};

// The services the nodes use now: asked of the source installed, each time, so they are always
// the running engine's; without a source, ones where nothing ever runs.
using NodeServicesSource = NodeServices& (*)();
NodeServices& nodeServices();
void installNodeServices(NodeServicesSource source);

}  // namespace engine
