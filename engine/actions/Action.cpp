/*
 * Changes a node's position, scale, rotation, opacity, visibility or picture over time, and
 * combines such changes into sequences, parallel groups and repeats. An action has to be started
 * before it is stepped, because start() stores the node that the later steps work on. step() takes
 * the frame's time and returns the part it did not need, which the composites hand to the next
 * element or round.
 */
#include "engine/actions/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/Sprite.h"

namespace engine {

void Action::start(Node* target) {
    target_ = target;
    done_ = false;
}

// --- interval ---

void IntervalAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    onStart();
}

// The last step calls update(1), so the end value is reached whatever the frame times were. With a
// length of 0.5 s, 0.48 s elapsed and a dt of 0.04, it returns the 0.02 s left over.
float IntervalAction::step(float dt) {
    if (done_) return dt;
    float d = duration();
    elapsed_ += dt;
    // The tolerance ends an action whose summed frame times fall a rounding error short. A length
    // of 0 also ends here, before the division by d.
    if (d <= 0 || elapsed_ >= d - 1e-6) {
        update(1.0f);
        done_ = true;
        return d <= 0 ? dt : static_cast<float>(std::max(0.0, elapsed_ - d));
    }
    update(static_cast<float>(elapsed_ / d));
    return 0;
}

float InstantAction::step(float dt) {
    if (!done_) {
        done_ = true;
        fire();
    }
    return dt;
}

// --- absolute and relative changes ---

void MoveTo::onStart() {
    from_ = target_->position();
}
void MoveTo::update(float t) {
    target_->setPosition(from_ + (to_ - from_) * t);
}

void MoveBy::onStart() {
    from_ = target_->position();
}
void MoveBy::update(float t) {
    target_->setPosition(from_ + by_ * t);
}

void ScaleTo::onStart() {
    fromX_ = target_->scaleX();
    fromY_ = target_->scaleY();
}
void ScaleTo::update(float t) {
    target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
}

void RotateTo::onStart() {
    from_ = target_->rotation();
    float start = std::fmod(from_, 360.0f);
    float diff = std::fmod(to_, 360.0f) - start;
    // From 350 to 10 degrees, diff is -340 and becomes 20, so the node turns from 350 to 370: the
    // final rotation can lie outside 0 to 360.
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    from_ = start;
    delta_ = diff;
}
void RotateTo::update(float t) {
    target_->setRotation(from_ + delta_ * t);
}

void FadeTo::onStart() {
    from_ = target_->opacity();
}
void FadeTo::update(float t) {
    float v = static_cast<float>(from_) + (static_cast<float>(to_) - static_cast<float>(from_)) * t;
    target_->setOpacity(static_cast<uint8_t>(std::lround(v)));
}

void Blink::onStart() {
    originalVisible_ = target_->isVisible();
}
void Blink::update(float t) {
    if (t >= 1.0f) {
        target_->setVisible(originalVisible_);
        return;
    }
    // Each slice starts hidden and ends shown: with 4 times a slice is 0.25, so t = 0.1 hides the
    // node and t = 0.2 shows it.
    float slice = 1.0f / static_cast<float>(std::max(times_, 1));
    float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

void Show::fire() {
    target_->setVisible(true);
}
void Hide::fire() {
    target_->setVisible(false);
}
void CallFunc::fire() {
    if (fn_) fn_();
}
void RemoveSelf::fire() {
    target_->removeFromParent();
}

void Animate::onStart() {
    shown_ = -1;
}
void Animate::update(float t) {
    if (frames_.empty()) return;
    int n = static_cast<int>(frames_.size());
    // At t = 1 the product is n, one past the last picture, so min() holds it at n - 1.
    int index = std::min(n - 1, static_cast<int>(t * static_cast<float>(n)));
    if (index == shown_) return;
    shown_ = index;
    if (auto* sprite = dynamic_cast<Sprite*>(target_)) sprite->setTexture(frames_[index]);
}

// --- composition ---

Sequence::Sequence(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}

float Sequence::duration() const {
    float total = 0;
    for (const auto& a : actions_) total += a->duration();
    return total;
}

void Sequence::start(Node* target) {
    Action::start(target);
    current_ = 0;
    currentStarted_ = false;
}

// Each element gets the time the previous one left over, within this one step.
float Sequence::step(float dt) {
    while (!done_ && current_ < actions_.size()) {
        Action& a = *actions_[current_];
        if (!currentStarted_) {
            a.start(target_);
            currentStarted_ = true;
            // An endless element would hold the sequence here for good, so it is ended before its
            // first step.
            if (a.isEndless()) a.stop();
        }
        // An element can be done right after start(), as a Repeat of 0 times is; dt then passes on
        // whole.
        if (!a.isDone()) dt = a.step(dt);
        if (!a.isDone()) return 0;
        ++current_;
        currentStarted_ = false;
    }
    done_ = true;
    return dt;
}

Spawn::Spawn(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}

float Spawn::duration() const {
    float longest = 0;
    for (const auto& a : actions_) longest = std::max(longest, a->duration());
    return longest;
}

void Spawn::start(Node* target) {
    Action::start(target);
    for (auto& a : actions_) a->start(target);
}

float Spawn::step(float dt) {
    if (done_) return dt;
    float leftover = dt;
    bool all = true;
    for (auto& a : actions_) {
        // The smallest left-over counts: if one action leaves 0.06 s and another 0.02 s, the group
        // leaves 0.02 s.
        if (!a->isDone()) leftover = std::min(leftover, a->step(dt));
        all = all && a->isDone();
    }
    if (!all) return 0;
    done_ = true;
    return leftover;
}

void Repeat::start(Node* target) {
    Action::start(target);
    done_count_ = 0;
    if (times_ <= 0) {
        done_ = true;
        return;
    }
    inner_->start(target);
}

float Repeat::step(float dt) {
    while (!done_) {
        dt = inner_->step(dt);
        if (!inner_->isDone()) return 0;
        if (++done_count_ >= times_) {
            done_ = true;
            break;
        }
        // Starting again reads new start values, so a MoveBy of 10 repeated 3 times travels 30.
        inner_->start(target_);
        // With no time left, the next round of an action with a length waits for the next
        // step; an action of no length runs all its rounds in this one.
        if (inner_->duration() > 0 && dt <= 0) return 0;
    }
    return dt;
}

void RepeatForever::start(Node* target) {
    Action::start(target);
    inner_->start(target);
}

float RepeatForever::step(float dt) {
    // Bounded so that an inner action of no length cannot spin forever in one frame.
    for (int guard = 0; guard < 1000 && !done_; ++guard) {
        // Time left by a finished round goes into the next one, so the rounds keep time across
        // frames.
        dt = inner_->step(dt);
        if (!inner_->isDone()) return 0;
        inner_->start(target_);
        if (dt <= 0) return 0;
    }
    return 0;
}

}  // namespace engine
