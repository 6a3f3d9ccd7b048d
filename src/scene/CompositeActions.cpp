/*
 * Combines interval actions: Sequence plays its children one after another, Spawn plays them
 * together, RepeatAction restarts one child without end, and EasingAction bends the time given to
 * one child. Each owns its children through unique pointers; Sequence and Spawn start a child the
 * first time they update it, the other two in onStart. Children added from XML pass through
 * asInterval, so only interval actions are kept.
 */
#include "scene/CompositeActions.h"

#include "scene/Easing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

// Any other action is deleted along with the parameter, and the callers' addChild keeps nothing.
std::unique_ptr<IntervalAction> asInterval(std::unique_ptr<Action> action) {
    if (!dynamic_cast<IntervalAction*>(action.get())) return nullptr;
    return std::unique_ptr<IntervalAction>(static_cast<IntervalAction*>(action.release()));
}

} // namespace

Sequence::Sequence(IntervalAction* const* actions, int count) {
    for (int i = 0; i < count; ++i) append(std::unique_ptr<IntervalAction>(actions[i]));
}

// Each child takes the slot after the previous one: durations 1 and 2 give 0 to 1, then 1 to 3,
// and a total of 3.
void Sequence::append(std::unique_ptr<IntervalAction> action) {
    if (!action) return;
    const float start = duration_;
    const float end = start + action->getDuration();
    entries_.push_back(Entry{start, end, std::move(action)});
    duration_ = end;
}

void Sequence::addChild(std::unique_ptr<Action> child) { append(asInterval(std::move(child))); }

void Sequence::onStart() {
    referenceT_ = 0.0f;
    current_ = 0;
    // Started over (by a repeat): every child starts again when reached,
    // so a function in it is called every time round.
    for (Entry& entry : entries_) entry.action->stop();
    IntervalAction::onStart();
}

bool Sequence::isDone() const {
    // For an empty sequence the index test is 0 >= -1, which always holds.
    return IntervalAction::isDone() && current_ >= static_cast<int>(entries_.size()) - 1;
}

void Sequence::update(float t) {
    if (entries_.empty()) return;
    // With children of 1 and 2 and t = 0.5, T = 1.5: the first child's local time is 1.5, so it is
    // finished with update(1) and current_ moves on; the second gets (1.5 - 1) / 2 = 0.25 and the
    // walk stops.
    const float T = t * duration_;
    // Forward walks move current_ up and finish each child passed at 1; backward walks move it
    // down and leave each child at 0.
    const bool forward = t > referenceT_;
    const float edge = forward ? 1.0f : 0.0f;
    const int stepBy = forward ? 1 : -1;
    const int count = static_cast<int>(entries_.size());
    for (;;) {
        Entry& entry = entries_[static_cast<std::size_t>(current_)];
        if (!entry.action->isStarted()) entry.action->start(target_);
        if (entry.end != entry.start) {
            const float local = (T - entry.start) / (entry.end - entry.start);
            entry.action->update(local > 0.0f ? local : 0.0f);
            if (!(local >= 1.0f)) return;
        }
        const int next = current_ + stepBy;
        if (next < 0 || next >= count) {
            // A last child without duration still gets its final update.
            if (forward && entry.end == entry.start) entry.action->update(edge);
            return;
        }
        entry.action->update(edge);
        current_ = next;
    }
}

// Depth first in child order; the first match wins, and this action is checked before its
// children.
const Action* Sequence::find(std::type_index type) const {
    if (const Action* self = Action::find(type)) return self;
    for (const Entry& e : entries_) {
        if (const Action* found = e.action->find(type)) return found;
    }
    return nullptr;
}

Spawn::Spawn(IntervalAction* const* actions, int count) {
    for (int i = 0; i < count; ++i) {
        if (!actions[i]) continue;
        duration_ = std::max(duration_, actions[i]->getDuration());
        children_.emplace_back(actions[i]);
    }
}

void Spawn::addChild(std::unique_ptr<Action> child) {
    std::unique_ptr<IntervalAction> interval = asInterval(std::move(child));
    if (!interval) return;
    duration_ = std::max(duration_, interval->getDuration());
    children_.push_back(std::move(interval));
}

void Spawn::onStart() {
    for (const auto& child : children_) child->stop();
    duration_ = 0.0f;
    // The total is taken again from the children's durations at each start.
    for (const auto& child : children_) duration_ = std::max(duration_, child->getDuration());
    IntervalAction::onStart();
}

void Spawn::update(float t) {
    const float T = t * duration_;
    for (const auto& child : children_) {
        if (!child->isStarted()) child->start(target_);
        const float d = child->getDuration();
        // With a spawn of 2 and a child of 1, t = 0.25 gives 0.5 and t = 0.75 gives 1.5, held at
        // 1; a child without duration always gets 1.
        const float q = d != 0.0f ? T / d : 1.0f;
        child->update(q < 1.0f ? q : 1.0f);
    }
}

const Action* Spawn::find(std::type_index type) const {
    if (const Action* self = Action::find(type)) return self;
    for (const auto& c : children_) {
        if (const Action* found = c->find(type)) return found;
    }
    return nullptr;
}

RepeatAction::RepeatAction(IntervalAction* inner) : inner_(inner) {}

void RepeatAction::addChild(std::unique_ptr<Action> child) {
    if (std::unique_ptr<IntervalAction> interval = asInterval(std::move(child))) inner_ = std::move(interval);
}

void RepeatAction::onStart() {
    if (inner_) inner_->start(target_);
}

// With an inner action the repeat never finishes; without one it is done once started.
bool RepeatAction::isDone() const { return !inner_ && started_; }

void RepeatAction::step(float dt) {
    if (!inner_) return;
    inner_->step(dt);
    if (inner_->isDone()) {
        // The time past the end carries into the next round, so a frame that crosses the end loses
        // none: a duration of 1 and an elapsed time of 1.2 step the restarted action by 0.2.
        const float overshoot = inner_->getElapsed() - inner_->getDuration();
        inner_->restart();
        inner_->step(overshoot);
    }
}

const Action* RepeatAction::find(std::type_index type) const {
    if (const Action* self = Action::find(type)) return self;
    return inner_ ? inner_->find(type) : nullptr;
}

EasingAction::EasingAction(IntervalAction* inner) : inner_(inner) {
    if (inner_) duration_ = inner_->getDuration();
}

EasingAction::EasingAction(IntervalAction* inner, Curve curve) : EasingAction(inner) { curve_ = std::move(curve); }

void EasingAction::setup(const Attributes& attributes) {
    IntervalAction::setup(attributes);
    const auto function = attributes.find("function");
    if (function != attributes.end()) curve_ = easingByName(function->second.toString());
}

void EasingAction::addChild(std::unique_ptr<Action> child) {
    if (std::unique_ptr<IntervalAction> interval = asInterval(std::move(child))) {
        inner_ = std::move(interval);
        duration_ = inner_->getDuration();
    }
}

void EasingAction::onStart() {
    if (inner_) inner_->start(target_);
    IntervalAction::onStart();
}

void EasingAction::update(float t) {
    if (!inner_) return;
    if (t >= 1.0f) {
        // The end is exactly 1 to the inner action, whatever rounding the
        // curve gives there.
        inner_->update(1.0f);
        return;
    }
    // Curve values outside 0 to 1 pass through as they are; only exactly 1 is moved.
    float eased = curve_ ? curve_(t) : t;
    // Exactly 1 means the end (a switch into a hidden state hides then), so
    // a curve that touches 1 on its way passes just below it.
    if (eased == 1.0f) eased = std::nextafter(1.0f, 0.0f);
    inner_->update(eased);
}

const Action* EasingAction::find(std::type_index type) const {
    if (const Action* self = Action::find(type)) return self;
    return inner_ ? inner_->find(type) : nullptr;
}

} // namespace vorn
