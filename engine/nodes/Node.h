// The scene graph: a node has a transform, a picture (in subclasses), children it owns,
// and the actions, timers and input listeners that run on it.
// Parents own their children. Game code keeps Handle<T>s, which read as null as soon as the
// node has been removed from its parent or destroyed, never raw pointers that can dangle.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

class Action;
class Renderer;

struct DrawContext {
    Renderer* renderer = nullptr;
    // Set while drawing into a render texture: that node is left out of its own capture.
    const class Node* skip = nullptr;
};

class Node : public std::enable_shared_from_this<Node> {
  public:
    static std::shared_ptr<Node> create() { return std::make_shared<Node>(); }
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // What the automation dump calls this kind of node.
    virtual const char* nodeClass() const { return "Node"; }

    // --- hierarchy ---
    void addChild(std::shared_ptr<Node> child);
    void addChild(std::shared_ptr<Node> child, int zOrder);
    void addChild(std::shared_ptr<Node> child, int zOrder, int tag);
    // Detaches the node; its actions, timers and listeners stop at once and it is destroyed
    // at the end of the current engine step (so the caller may still finish with it).
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* parent() const { return parent_; }
    // Children in draw order: by z-order, ties in insertion order.
    const std::vector<std::shared_ptr<Node>>& children() const;
    Node* getChildByTag(int tag) const;
    bool isRemoved() const { return removed_; }

    // --- properties ---
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a);
    int localZOrder() const { return zOrder_; }
    void setLocalZOrder(int z);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // 8-bit: callers' arithmetic wraps as it does on a byte. Not passed on to children.
    uint8_t opacity() const { return opacity_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    Color4B color() const { return color_; }
    void setColor(Color4B c) { color_ = c; }
    // The x scale; scaleX and scaleY may differ.
    float scale() const { return scaleX_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float s);
    void setScaleY(float s);
    // Degrees, clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float degrees);
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s);

    // --- space conversion ---
    // Cached: recomputed only after this node or one above it moved, turned, was scaled or
    // resized, or changed parent.
    Transform nodeToParentTransform() const;
    Transform nodeToWorldTransform() const;
    Transform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rectangle transformed into the parent's space, axis-aligned.
    Rect boundingBox() const;

    // --- actions ---
    // A template, so that the action's type need be known only where one is run: the action
    // manager, which owns and destroys it, lies above the nodes.
    template <class A>
    Action* runAction(std::unique_ptr<A> action) {
        return takeAction(action.release());
    }
    void stopAllActions();
    int numberOfRunningActions() const;

    // --- timers (keyed by name; a new timer under a live key replaces it) ---
    void schedule(std::function<void()> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void()> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    // --- drawing ---
    void visit(DrawContext& ctx, const Transform& parentToWorld);
    virtual void draw(DrawContext& ctx, const Transform& nodeToWorld) {}

  protected:
    // Layers and scenes place their bottom-left corner at the position; sprites their anchor.
    // Set in constructors only, before any transform is cached.
    bool ignoreAnchorPointForPosition_ = false;

  private:
    Action* takeAction(Action* action);
    // The node's own transform changed: its world and all those below it are stale.
    void localChanged();
    // Where the parent lies in the world changed: this branch's world transforms are stale.
    void worldChanged();
    void cleanup();
    void sortChildren() const;
    void markRemoved();
    void markInTree();

    Node* parent_ = nullptr;
    mutable std::vector<std::shared_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    uint64_t arrival_ = 0;  // insertion order, breaks z-order ties

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    int zOrder_ = 0;
    int tag_ = -1;
    std::string name_;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color4B color_{255, 255, 255, 255};
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool removed_ = false;

    // A stale world transform implies stale ones in the whole branch below, so marking stops
    // at the first node already marked.
    mutable Transform local_;
    mutable Transform world_;
    mutable Transform worldInverse_;
    mutable bool localStale_ = true;
    mutable bool worldStale_ = true;
    mutable bool inverseStale_ = true;
};

// A non-owning reference to a node that reads as null once the node is gone.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const std::shared_ptr<T>& node) : node_(node) {}
    template <class U>
    Handle(const Handle<U>& other) : node_(other.weak()) {}
    Handle(T* node) {
        if (node) node_ = std::static_pointer_cast<T>(node->shared_from_this());
    }

    T* get() const {
        auto locked = node_.lock();
        if (!locked || locked->isRemoved()) return nullptr;
        return locked.get();
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { node_.reset(); }
    const std::weak_ptr<T>& weak() const { return node_; }

  private:
    std::weak_ptr<T> node_;
};

}  // namespace engine
