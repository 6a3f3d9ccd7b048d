/*
 * Holds named states of a node, transitions between them, and the switch from one to another. A
 * State snapshots position, size, scale, angle, colour, visibility and the enabled flag, and its
 * has* flags say which of these it carries; parse sets them from XML and applyTo writes only the
 * flagged fields. setState looks up the "from-to" transition for its timing, then switchState
 * either applies the target at once or runs an animated StateSwitchAction after cancelling earlier
 * ones, and passes the switch on to the children unless stateStop_ is set. Once registered to a
 * data source, every change event calls setState with the source's value.
 */
#include "scene/Node.h"

#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "scene/ActionManager.h"
#include "scene/ChildWalk.h"
#include "scene/CompositeActions.h"
#include "scene/Easing.h"
#include "scene/LoadContext.h"
#include "scene/SimpleActions.h"

#include <tinyxml2.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace vorn {

namespace {

// Tests presence only: an empty attribute still counts.
bool has(const tinyxml2::XMLElement* e, const char* name) { return e->Attribute(name) != nullptr; }

// Goes through Value, so the spellings read as true are those asBool accepts.
bool flag(const tinyxml2::XMLElement* e, const char* name) { return Value(e->Attribute(name)).asBool(); }

} // namespace

Node::State::State(const Node& node) : State(node, std::string()) {}

// Sets every has* flag except hasX and hasY, so applying the snapshot restores all its fields
// through hasPosition.
Node::State::State(const Node& node, const std::string& stateName)
    : position(node.position_), size(node.size_), scale(node.scale_), color(node.color_), angle(node.angle_),
      visible(node.visible_), enabled(node.enabled_), hasPosition(true), hasSize(true), hasScale(true),
      hasAngle(true), hasColor(true), hasVisible(true), hasEnabled(true), name(stateName) {}

Node::State Node::State::parse(const tinyxml2::XMLElement* e) {
    State state;
    if (!e) return state;
    const LoadContext::Element context(e);
    // Each number on its own: a bad one is left out as if it were not there.
    const auto number = [e](const char* attribute) -> std::optional<float> {
        const char* text = e->Attribute(attribute);
        if (!text) return std::nullopt;
        std::optional<float> read;
        LoadContext::attribute(attribute, Value(text), [&] { read = Value(text).asFloat(); });
        return read;
    };
    // x alone or y alone sets hasX or hasY, so only that axis changes: x="5" sets position.x to 5
    // and applyTo keeps the node's own y.
    const std::optional<float> x = number("x"), y = number("y");
    if (x && y) {
        state.position = {*x, *y};
        state.hasPosition = true;
    } else if (x) {
        state.position.x = *x;
        state.hasX = true;
    } else if (y) {
        state.position.y = *y;
        state.hasY = true;
    }
    const std::optional<float> w = number("w"), h = number("h");
    // Size needs both w and h; one alone is ignored, unlike x and y.
    if (w && h) {
        state.size = {*w, *h};
        state.hasSize = true;
    }
    const std::optional<float> scaleX = number("scale_x"), scaleY = number("scale_y");
    if (scaleX && scaleY) {
        state.scale = {*scaleX, *scaleY};
        state.hasScale = true;
    }
    // Read after scale_x and scale_y, so a plain scale wins when both forms are given.
    if (const std::optional<float> s = number("scale")) {
        state.scale = {*s, *s};
        state.hasScale = true;
    }
    if (const std::optional<float> angle = number("angle")) {
        state.angle = *angle;
        state.hasAngle = true;
    }
    if (has(e, "color")) {
        // Colour text is not passed through LoadContext::attribute, unlike the numbers.
        state.color = Color(std::string(e->Attribute("color")));
        state.hasColor = true;
    }
    if (has(e, "visible")) {
        state.visible = flag(e, "visible");
        state.hasVisible = true;
    }
    if (has(e, "enabled")) {
        state.enabled = flag(e, "enabled");
        state.hasEnabled = true;
    }
    if (has(e, "easing")) state.easing = e->Attribute("easing");
    if (has(e, "name")) state.name = e->Attribute("name");
    return state;
}

void Node::State::applyTo(Node& node) const {
    if (hasPosition) node.setPosition(position);
    // Only one axis changes; the other is read back from the node.
    if (hasX) node.setPosition(position.x, node.position_.y);
    if (hasY) node.setPosition(node.position_.x, position.y);
    if (hasSize) node.setSize(size);
    if (hasScale) node.setScale(scale);
    if (hasAngle) node.setRotation(angle);
    if (hasColor) node.setColor(color);
    if (hasVisible) node.setVisible(visible);
    if (hasEnabled) node.setEnabled(enabled);
}

void Node::addState(const State& state) { states_[state.name] = state; }

void Node::addTransition(const std::string& from, const std::string& to, const Transition& transition) {
    // Keyed as from + "-" + to: a switch from "idle" to "hover" is stored under "idle-hover", the
    // key setState builds.
    transitions_[from + "-" + to] = transition;
}

void Node::setState(const std::string& name) {
    Transition transition;
    const auto found = transitions_.find(currentState_ + "-" + name);
    // A pair with no stored transition uses a default-constructed Transition.
    if (found != transitions_.end()) transition = found->second;
    switchState(name, transition.time, transition.delay, false);
}

void Node::switchState(const std::string& name, float time, float delay, bool recursive) {
    // Switching to the current state does nothing, and the children are not told either.
    if (name == currentState_) return;
    // The snapshot carries the name of the state being left, so that whoever
    // hears of the finished switch can tell where it came from.
    const std::string previous = std::exchange(currentState_, name);
    // The current name changes even when no state of that name exists, and the children are still
    // switched.
    const auto found = states_.find(name);
    if (found != states_.end()) {
        // A switch still under way would otherwise land after this one and
        // leave the node in the older state, whatever wait or curve wraps it.
        // Cancelled during the manager's pass, it goes only after the pass;
        // the count keeps it from writing meanwhile. The new switch takes its
        // number now: a delayed one starts only after its wait.
        ActionManager::instance()->removeTargetActions(this, typeid(StateSwitchAction), true);
        ++stateSwitches_;
        const State& target = found->second;
        // A zero time applies the target at once, so delay and easing are unused.
        if (time != 0.0f) {
            IntervalAction* action = new StateSwitchAction(State(*this, previous), target, time, stateSwitches_);
            if (!target.easing.empty()) action = new EasingAction(action, easingByName(target.easing));
            if (delay != 0.0f) {
                IntervalAction* steps[] = {new WaitAction(delay), action};
                // The wait comes first, so the switch, eased or not, starts only after the delay.
                action = new Sequence(steps, 2);
            }
            runAction(action);
        } else {
            target.applyTo(*this);
        }
    }
    // stateStop_ keeps the switch from reaching any descendant.
    if (stateStop_) return;
    ChildWalk walk(*this);
    for (std::size_t i = 0; i < walk.size(); ++i) {
        Node* child = walk.at(i);
        if (!child) continue;
        // recursive passes this node's time and delay down; otherwise each child finds its own
        // transition from its own current state.
        if (recursive) child->switchState(name, time, delay, true);
        else child->setState(name);
    }
}

void Node::captureDefaultState() {
    // An existing "default" is kept, so only the first capture is recorded.
    if (!states_.contains("default")) states_["default"] = State(*this, "default");
}

void Node::setStateDataSource(const std::string& name) {
    // The old listener is dropped, and the new source is heard only once
    // registerStateDataSourceListener runs.
    unregisterStateDataSourceListener();
    stateDataSource_ = name;
}

void Node::registerStateDataSourceListener() {
    // Does nothing without a source name or while a listener is already in place.
    if (stateDataSource_.empty() || stateListener_) return;
    DataSource* source = DataSource::get(stateDataSource_);
    stateListener_ = new EventListener(typeid(DataSource::ChangedEvent), [this](Event* event) {
        // Events whose source is not a DataSource are ignored.
        if (auto* changed = dynamic_cast<DataSource*>(event->source())) setState(changed->value().toString());
    });
    EventDispatcher::instance()->addListener(source, stateListener_, false);
    // Applies the source's current value at once, with whatever transition leads there from the
    // current state.
    setState(source->value().toString());
}

void Node::unregisterStateDataSourceListener() {
    if (!stateListener_) return;
    EventListener* listener = stateListener_;
    // Cleared before removal, so a second call returns at once.
    stateListener_ = nullptr;
    EventDispatcher::instance()->removeListener(listener);
}

} // namespace vorn
