/*
 * Keeps a tree of nodes, in which a parent owns its children and each child points back to it.
 * Setters that alter geometry mark cached transforms stale down the branch, and the conversion
 * calls rebuild them on demand. Removing a child stops what runs on it and hands it to the node
 * services, which must therefore exist whenever nodes are removed or destroyed. Drawing sorts the
 * children if needed and walks the tree recursively.
 */
#include "engine/nodes/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/nodes/NodeServices.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

static uint64_t nextArrival() {
    static uint64_t counter = 0;
    return ++counter;
}

Node::Node() : arrival_(nextArrival()) {}

Node::~Node() {
    // Another owner may keep a child alive after this node is gone, so its back pointer is cleared
    // and its world transform will be rebuilt without this parent.
    for (auto& child : children_) {
        child->parent_ = nullptr;
        child->worldChanged();
    }
    cleanup();
}

// --- hierarchy ---

void Node::addChild(std::shared_ptr<Node> child) {
    if (!child) return;
    // Read before the move: the evaluation order of arguments is unspecified, so reading
    // child->zOrder_ inside the call could meet an already emptied pointer.
    int z = child->zOrder_;
    addChild(std::move(child), z);
}

void Node::addChild(std::shared_ptr<Node> child, int zOrder) {
    if (!child) return;
    int tag = child->tag_;
    addChild(std::move(child), zOrder, tag);
}

void Node::addChild(std::shared_ptr<Node> child, int zOrder, int tag) {
    // A child that already has a parent is left where it is; it must be removed there before it
    // can move.
    if (!child || child.get() == this || child->parent_) return;
    child->zOrder_ = zOrder;
    child->tag_ = tag;
    // A fresh number puts a node that is added again after the siblings that share its z-order.
    child->arrival_ = nextArrival();
    child->parent_ = this;
    child->worldChanged();
    child->markInTree();
    children_.push_back(std::move(child));
    childrenDirty_ = true;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // Holds the child past the erase, as the list may own the last reference and the steps below
    // still use it.
    std::shared_ptr<Node> detached = std::move(*it);
    children_.erase(it);
    detached->parent_ = nullptr;
    detached->worldChanged();
    detached->markRemoved();
    nodeServices().keepUntilEndOfStep(std::move(detached));
}

void Node::removeAllChildren() {
    while (!children_.empty()) removeChild(children_.back().get());
}

// Stops everything that runs on this node and its subtree; handles read null from now on.
void Node::markRemoved() {
    removed_ = true;
    cleanup();
    for (auto& child : children_) child->markRemoved();
}

// Back in a tree with its whole branch: handles read it again, and it takes new actions and
// timers (those that ran before it was removed stay stopped).
void Node::markInTree() {
    removed_ = false;
    for (auto& child : children_) child->markInTree();
}

void Node::cleanup() {
    NodeServices& s = nodeServices();
    s.actions().removeAllFromTarget(this);
    s.scheduler().unscheduleAll(this);
    s.dispatcher().removeListenersForNode(this);
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->zOrder_ != b->zOrder_) return a->zOrder_ < b->zOrder_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

const std::vector<std::shared_ptr<Node>>& Node::children() const {
    sortChildren();
    return children_;
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

// --- properties ---

void Node::setPosition(Vec2 p) {
    if (p == position_) return;
    position_ = p;
    localChanged();
}
void Node::setAnchorPoint(Vec2 a) {
    if (a == anchor_) return;
    anchor_ = a;
    localChanged();
}

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    zOrder_ = z;
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::setScale(float s) {
    setScale(s, s);
}
void Node::setScale(float sx, float sy) {
    if (sx == scaleX_ && sy == scaleY_) return;
    scaleX_ = sx;
    scaleY_ = sy;
    localChanged();
}
void Node::setScaleX(float s) {
    setScale(s, scaleY_);
}
void Node::setScaleY(float s) {
    setScale(scaleX_, s);
}
void Node::setRotation(float degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    localChanged();
}
void Node::setContentSize(Size s) {
    if (s == contentSize_) return;
    contentSize_ = s;
    localChanged();
}

void Node::localChanged() {
    // Marked separately, because worldChanged returns at once when the world transform is already
    // stale.
    localStale_ = true;
    worldChanged();
}

void Node::worldChanged() {
    if (worldStale_) return;
    worldStale_ = true;
    inverseStale_ = true;
    for (auto& child : children_) child->worldChanged();
}

// --- space conversion ---

Transform Node::nodeToParentTransform() const {
    if (!localStale_) return local_;
    Vec2 anchorInPoints{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    // With size 100 by 50, anchor (0.5, 0.5) and position (10, 20), an unturned node at scale 1
    // has its local origin at (-40, -5); when the anchor is ignored, the pivot becomes (60, 45)
    // and the origin lands on (10, 20).
    Vec2 pivot = ignoreAnchorPointForPosition_ ? position_ + anchorInPoints : position_;
    // Clockwise degrees, as on screen with y up.
    float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    // At rotation 90 and scale 1, cs is about 0 and sn is -1, so the point (1, 0) goes to (0, -1).
    Transform rotateScale{cs * scaleX_, sn * scaleX_, -sn * scaleY_, cs * scaleY_, 0, 0};
    local_ = Transform::translation(pivot.x, pivot.y) * rotateScale *
             Transform::translation(-anchorInPoints.x, -anchorInPoints.y);
    localStale_ = false;
    return local_;
}

Transform Node::nodeToWorldTransform() const {
    if (!worldStale_) return world_;
    // The parent clears its own stale mark before this node does, so no fresh node sits below a
    // stale one and worldChanged may stop early.
    world_ = parent_ ? parent_->nodeToWorldTransform() * nodeToParentTransform()
                     : nodeToParentTransform();
    worldStale_ = false;
    inverseStale_ = true;
    return world_;
}

Transform Node::worldToNodeTransform() const {
    // Must come before the test below, since rebuilding the world transform marks the inverse
    // stale.
    Transform world = nodeToWorldTransform();
    if (inverseStale_) {
        worldInverse_ = world.inverse();
        inverseStale_ = false;
    }
    return worldInverse_;
}
Vec2 Node::convertToNodeSpace(Vec2 world) const {
    return worldToNodeTransform().apply(world);
}
Vec2 Node::convertToWorldSpace(Vec2 local) const {
    return nodeToWorldTransform().apply(local);
}

Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

// --- actions ---

Action* Node::takeAction(Action* action) {
    if (!action) return nullptr;
    NodeServices& s = nodeServices();
    return s.actions().run(this, action, s.frame());
}

void Node::stopAllActions() {
    nodeServices().actions().removeAllFromTarget(this);
}
int Node::numberOfRunningActions() const {
    return nodeServices().actions().countForTarget(this);
}

// --- timers ---

void Node::schedule(std::function<void()> callback, float interval, const std::string& key) {
    if (removed_) return;
    NodeServices& s = nodeServices();
    s.scheduler().schedule(this, std::move(callback), interval, true, key, s.frame());
}

void Node::scheduleOnce(std::function<void()> callback, float delay, const std::string& key) {
    if (removed_) return;
    NodeServices& s = nodeServices();
    s.scheduler().schedule(this, std::move(callback), delay, false, key, s.frame());
}

void Node::unschedule(const std::string& key) {
    nodeServices().scheduler().unschedule(this, key);
}
void Node::unscheduleAllCallbacks() {
    nodeServices().scheduler().unscheduleAll(this);
}

// --- drawing ---

// Children with negative z draw behind this node's own picture, the rest in front.
void Node::visit(DrawContext& ctx, const Transform& parentToWorld) {
    if (!visible_ || this == ctx.skip) return;
    // Built from the caller's matrix rather than the cached world transform, so a branch can be
    // drawn into a space of the caller's choosing.
    Transform toWorld = parentToWorld * nodeToParentTransform();
    // Drawing never adds or removes nodes, so the list is walked in place.
    const auto& kids = children();
    size_t i = 0;
    // The list is sorted by z-order, so negative ones come first: with -1, 0 and 2, one child is
    // drawn before this node's picture, and i carries on with the other two after it.
    for (; i < kids.size() && kids[i]->zOrder_ < 0; ++i) kids[i]->visit(ctx, toWorld);
    draw(ctx, toWorld);
    for (; i < kids.size(); ++i) kids[i]->visit(ctx, toWorld);
}

}  // namespace engine
