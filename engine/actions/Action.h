// Timed changes to a node, stepped once per frame by the ActionManager.
// Timing rules: an action run during frame N takes its first step in frame N+1; a sequence
// hands the time a finished element leaves over to the next one within the same step, so
// instant elements after an interval run in the step in which the interval ends. Absolute
// actions (move-to, scale-to, rotate-to, fade-to) read their start value when they start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace engine {

class Node;
class Action;
using ActionPtr = std::unique_ptr<Action>;

class Action {
  public:
    virtual ~Action() = default;
    // Total length in seconds; endless actions report 0 (inside a sequence they count as zero).
    virtual float duration() const { return 0; }
    virtual bool isEndless() const { return false; }

    // Begins on a node: resets the time and reads start values.
    virtual void start(Node* target);
    // Advances by dt seconds; returns the part of dt not used (when the action finished).
    virtual float step(float dt) = 0;
    bool isDone() const { return done_; }
    // Forces the action to its end without running the rest.
    virtual void stop() { done_ = true; }

    Node* target() const { return target_; }

  protected:
    Node* target_ = nullptr;
    bool done_ = false;
};

// An action over time: update(t) with t going from 0 to 1.
class IntervalAction : public Action {
  public:
    explicit IntervalAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    float duration() const override { return duration_; }
    void start(Node* target) override;
    float step(float dt) override;

  protected:
    virtual void onStart() {}
    virtual void update(float t) = 0;
    // Summed in double: float frame times of 1/60 s add up to 1.9999988 after 120 frames, a
    // frame short of a 2 s delay.
    double elapsed_ = 0;

  private:
    float duration_;
};

// An action that happens in one go.
class InstantAction : public Action {
  public:
    float step(float dt) override;

  protected:
    virtual void fire() = 0;
};

struct MoveTo : IntervalAction {
    static ActionPtr create(float d, Vec2 to) { return std::make_unique<MoveTo>(d, to); }
    MoveTo(float d, Vec2 to) : IntervalAction(d), to_(to) {}
    void onStart() override;
    void update(float t) override;
    Vec2 from_, to_;
};

struct MoveBy : IntervalAction {
    static ActionPtr create(float d, Vec2 by) { return std::make_unique<MoveBy>(d, by); }
    MoveBy(float d, Vec2 by) : IntervalAction(d), by_(by) {}
    void onStart() override;
    void update(float t) override;
    Vec2 from_, by_;
};

struct ScaleTo : IntervalAction {
    static ActionPtr create(float d, float s) { return std::make_unique<ScaleTo>(d, s, s); }
    static ActionPtr create(float d, float sx, float sy) {
        return std::make_unique<ScaleTo>(d, sx, sy);
    }
    ScaleTo(float d, float sx, float sy) : IntervalAction(d), toX_(sx), toY_(sy) {}
    void onStart() override;
    void update(float t) override;
    float fromX_ = 1, fromY_ = 1, toX_, toY_;
};

// Turns the short way round: from 0 to 355 degrees it turns by -5.
struct RotateTo : IntervalAction {
    static ActionPtr create(float d, float degrees) {
        return std::make_unique<RotateTo>(d, degrees);
    }
    RotateTo(float d, float degrees) : IntervalAction(d), to_(degrees) {}
    void onStart() override;
    void update(float t) override;
    float from_ = 0, delta_ = 0, to_;
};

struct FadeTo : IntervalAction {
    static ActionPtr create(float d, uint8_t opacity) {
        return std::make_unique<FadeTo>(d, opacity);
    }
    FadeTo(float d, uint8_t opacity) : IntervalAction(d), to_(opacity) {}
    void onStart() override;
    void update(float t) override;
    uint8_t from_ = 0, to_;
};

// Fade-in and fade-out start from the current opacity.
struct FadeIn : FadeTo {
    static ActionPtr create(float d) { return std::make_unique<FadeIn>(d); }
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};
struct FadeOut : FadeTo {
    static ActionPtr create(float d) { return std::make_unique<FadeOut>(d); }
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

// Toggles visibility `times` times over the duration; restores the original visibility.
struct Blink : IntervalAction {
    static ActionPtr create(float d, int times) { return std::make_unique<Blink>(d, times); }
    Blink(float d, int times) : IntervalAction(d), times_(times) {}
    void onStart() override;
    void update(float t) override;
    int times_;
    bool originalVisible_ = true;
};

struct DelayTime : IntervalAction {
    static ActionPtr create(float d) { return std::make_unique<DelayTime>(d); }
    explicit DelayTime(float d) : IntervalAction(d) {}
    void update(float) override {}
};

struct Show : InstantAction {
    static ActionPtr create() { return std::make_unique<Show>(); }
    void fire() override;
};
struct Hide : InstantAction {
    static ActionPtr create() { return std::make_unique<Hide>(); }
    void fire() override;
};

struct CallFunc : InstantAction {
    static ActionPtr create(std::function<void()> fn) {
        return std::make_unique<CallFunc>(std::move(fn));
    }
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    void fire() override;
    std::function<void()> fn_;
};

// Detaches the node at once; it is destroyed after the current step.
struct RemoveSelf : InstantAction {
    static ActionPtr create() { return std::make_unique<RemoveSelf>(); }
    void fire() override;
};

// Shows pictures one after another, `delay` seconds each.
struct Animate : IntervalAction {
    static ActionPtr create(std::vector<std::string> frames, float delay) {
        return std::make_unique<Animate>(std::move(frames), delay);
    }
    Animate(std::vector<std::string> frames, float delay)
        : IntervalAction(delay * static_cast<float>(frames.size())), frames_(std::move(frames)) {}
    void onStart() override;
    void update(float t) override;
    std::vector<std::string> frames_;
    int shown_ = -1;
};

// The arguments of a composite action's create(), in order.
template <class... A>
std::vector<ActionPtr> actionList(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(std::forward<A>(actions)), ...);
    return list;
}

class Sequence : public Action {
  public:
    template <class... A>
    static ActionPtr create(A&&... actions) {
        return std::make_unique<Sequence>(actionList(std::forward<A>(actions)...));
    }
    explicit Sequence(std::vector<ActionPtr> actions);
    float duration() const override;
    void start(Node* target) override;
    float step(float dt) override;

  private:
    std::vector<ActionPtr> actions_;
    size_t current_ = 0;
    bool currentStarted_ = false;
};

// Runs its actions side by side; ends when the longest ends.
class Spawn : public Action {
  public:
    template <class... A>
    static ActionPtr create(A&&... actions) {
        return std::make_unique<Spawn>(actionList(std::forward<A>(actions)...));
    }
    explicit Spawn(std::vector<ActionPtr> actions);
    float duration() const override;
    void start(Node* target) override;
    float step(float dt) override;

  private:
    std::vector<ActionPtr> actions_;
};

class Repeat : public Action {
  public:
    static ActionPtr create(ActionPtr inner, int times) {
        return std::make_unique<Repeat>(std::move(inner), times);
    }
    Repeat(ActionPtr inner, int times) : inner_(std::move(inner)), times_(times) {}
    float duration() const override { return inner_->duration() * static_cast<float>(times_); }
    void start(Node* target) override;
    float step(float dt) override;

  private:
    ActionPtr inner_;
    int times_;
    int done_count_ = 0;
};

// Repeats its action forever. Placed inside a sequence it counts as zero duration: it is
// started and stopped at once, and does nothing.
class RepeatForever : public Action {
  public:
    static ActionPtr create(ActionPtr inner) {
        return std::make_unique<RepeatForever>(std::move(inner));
    }
    explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
    bool isEndless() const override { return true; }
    void start(Node* target) override;
    float step(float dt) override;

  private:
    ActionPtr inner_;
};

}  // namespace engine
