/*
 * Implements the simple interval actions. setup reads attributes over the values already set,
 * onStart captures the target's current value and derives the rest, and update(t) writes start
 * plus t times the change. The To variants reuse their base's update but call IntervalAction's
 * setup and onStart directly, since they read the same keys as a destination and compute the
 * change from it. StateSwitchAction blends only the properties its target state has, and stops
 * writing once its node has been switched again.
 */
#include "scene/SimpleActions.h"

#include "scene/LoadContext.h"

#include <utility>

namespace vorn {

namespace {

// A bad number leaves the fallback, with a log line.
float attribute(const Action::Attributes& attributes, const char* key, float fallback) {
    float read = fallback;
    // A missing key keeps the fallback, so setup keeps the constructor's values for absent
    // attributes.
    LoadContext::find(attributes, key, [&read](const Value& value) { read = value.asFloat(); });
    return read;
}

} // namespace

void MoveAction::setup(const Attributes& attributes) {
    IntervalAction::setup(attributes);
    // A lone "x" of 30 on an offset of (0, 10) gives (30, 10).
    offset_ = {attribute(attributes, "x", offset_.x), attribute(attributes, "y", offset_.y)};
}

void MoveAction::onStart() {
    // The offset applies from wherever the target stands when the action starts, not from where it
    // was when the action was made.
    start_ = target_->getPosition();
    end_ = start_ + offset_;
    IntervalAction::onStart();
}

// At t = 0.5, start (100, 0) and offset (40, 20) put the target at (120, 10).
void MoveAction::update(float t) { target_->setPosition(start_ + t * offset_); }

MoveToAction::MoveToAction(const glm::vec2& to, float duration) : MoveAction() {
    setDuration(duration);
    end_ = to;
}

void MoveToAction::setup(const Attributes& attributes) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): MoveAction's reads "x", "y" as the offset, not the end
    IntervalAction::setup(attributes);
    end_ = {attribute(attributes, "x", end_.x), attribute(attributes, "y", end_.y)};
}

void MoveToAction::onStart() {
    start_ = target_->getPosition();
    // Start (100, 0) and end (40, 20) make the offset (-60, 20), which MoveAction::update then
    // walks.
    offset_ = end_ - start_;
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): MoveAction's makes the end from the offset
    IntervalAction::onStart();
    // With zero duration the destination is written here, so the target is there as soon as the
    // action starts.
    if (duration_ == 0.0f) target_->setPosition(end_);
}

void RotateAction::setup(const Attributes& attributes) {
    IntervalAction::setup(attributes);
    angle_ = attribute(attributes, "angle", angle_);
}

void RotateAction::onStart() {
    start_ = target_->getRotation();
    end_ = start_ + angle_;
    IntervalAction::onStart();
}

void RotateAction::update(float t) { target_->setRotation(start_ + t * angle_); }

RotateToAction::RotateToAction(float angle, float duration) {
    setDuration(duration);
    end_ = angle;
}

void RotateToAction::setup(const Attributes& attributes) {
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): RotateAction's reads "angle" as the turn, not the end
    IntervalAction::setup(attributes);
    end_ = attribute(attributes, "angle", end_);
}

void RotateToAction::onStart() {
    start_ = target_->getRotation();
    // A plain difference: from 350 to 10 the turn is -340.
    angle_ = end_ - start_;
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): RotateAction's makes the end from the turn
    IntervalAction::onStart();
}

void ScaleAction::setup(const Attributes& attributes) {
    IntervalAction::setup(attributes);
    end_ = {attribute(attributes, "x", end_.x), attribute(attributes, "y", end_.y)};
}

void ScaleAction::onStart() {
    start_ = target_->getScale();
    // A target at scale (1, 1) heading for (2, 0.5) gets a change of (1, -0.5).
    change_ = end_ - start_;
    IntervalAction::onStart();
}

void ScaleAction::update(float t) { target_->setScale(start_ + t * change_); }

void ColorAction::setup(const Attributes& attributes) {
    IntervalAction::setup(attributes);
    const auto color = attributes.find("color");
    // The colour text is parsed only when the key is present; otherwise the constructor's end
    // colour stays.
    if (color != attributes.end()) end_ = Color(color->second.toString());
}

void ColorAction::onStart() {
    start_ = target_->getColor();
    IntervalAction::onStart();
    // With zero duration the end colour is written at start.
    if (duration_ == 0.0f) target_->setColor(end_);
}

void ColorAction::update(float t) { target_->setColor(Color::lerp(start_, end_, t)); }

// Calls the function with the raw target pointer when the action starts.
void FunctionAction::onStart() { function_(target_.get()); }

StateSwitchAction::StateSwitchAction(const Node::State& from, const Node::State& to, float duration,
                                     std::optional<unsigned> serial)
    : IntervalAction(duration), from_(from), to_(to), serial_(serial) {}

void StateSwitchAction::onStart() {
    // Made without a serial: it belongs to the switch under way.
    if (!serial_) serial_ = target_->stateSwitches();
    // A switch already replaced when it starts shows and enables nothing, so it cannot undo what
    // the newer switch set.
    if (!replaced()) {
        if (to_.hasVisible && to_.visible) target_->setVisible(true);
        if (to_.hasEnabled) target_->setEnabled(to_.enabled);
    }
    IntervalAction::onStart();
}

void StateSwitchAction::update(float t) {
    if (replaced()) return;
    Node& node = *target_;
    const auto mix = [t](auto from, auto to) { return from + (to - from) * t; };
    if (to_.hasPosition) node.setPosition(mix(from_.position, to_.position));
    // hasX and hasY each blend one coordinate and keep whatever the node has for the other.
    if (to_.hasX) node.setPosition(mix(from_.position.x, to_.position.x), node.getPosition().y);
    if (to_.hasY) node.setPosition(node.getPosition().x, mix(from_.position.y, to_.position.y));
    // Each property is blended only when the target state has it: from 0 to 100 at t = 0.25 gives
    // 25.
    if (to_.hasSize) node.setSize(mix(from_.size, to_.size));
    if (to_.hasScale) node.setScale(mix(from_.scale, to_.scale));
    if (to_.hasAngle) node.setRotation(mix(from_.angle, to_.angle));
    if (to_.hasColor) node.setColor(Color::lerp(from_.color, to_.color, t));
    // Progress is exactly 1 only at the end (the easing action sees to that).
    if (to_.hasVisible && !to_.visible && t == 1.0f) node.setVisible(false);
}

} // namespace vorn
