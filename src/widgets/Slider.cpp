/*
 * Maps a value between min_ and max_ to a knob sliding along the widget's long side, and maps
 * pointer positions back to values. Attributes and loadChildren set up the knob: either a picture,
 * or a plain default knob over a default track. setValue clamps the value, publishes it to the
 * bound data source and moves the knob through updateKnob. A press captures the pointer, so every
 * move until the release drags the value. Values arriving from the data source come in through
 * onValueChanged.
 */
#include "widgets/Slider.h"

#include "app/Application.h"
#include "core/DataSource.h"
#include "scene/Image.h"
#include "scene/LoadContext.h"
#include "scene/Scene.h"
#include "widgets/BoundValue.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vorn {

Slider::Slider() { setStateStop(true); }

Slider::~Slider() = default;

// The short side: the width for a vertical slider, the height otherwise. The knob is a square of
// this side.
float Slider::thickness() const { return vertical_ ? getSize().x : getSize().y; }

void Slider::setProperties(const Attributes& attributes) {
    Node::setProperties(attributes);
    Node* knob = nullptr;
    LoadContext::each(attributes, [&](const std::string& key, const Value& value) {
        if (key == "dataSource") {
            setDataSource(value.toString());
        } else if (key == "min") {
            min_ = value.asFloat();
        } else if (key == "max") {
            max_ = value.asFloat();
        } else if (key == "key_filename" || key == "keyFilename") {
            knob = new Image(value.toString());
        } else if (key == "orientation") {
            const std::string text = value.toString();
            if (text == "horizontal") vertical_ = HORIZONTAL;
            else if (text == "vertical") vertical_ = VERTICAL;
        }
    });
    // The knob is sized only after every attribute is read, so "orientation" takes effect wherever
    // it stands among them.
    if (!knob) return;
    const float t = thickness();
    knob->setSize({t, t});
    setKnob(knob);
}

void Slider::loadChildren(const tinyxml2::XMLElement* element) {
    Node::loadChildren(element);
    // Only a slider whose scene file gave no children and no knob gets the default track and knob.
    if (!children().empty() || knob_) return;
    auto back = std::make_shared<Image>(getSize(), Color(0xA0A0A0A0u));
    back->setName("back");
    addChild(back);
    const float t = thickness();
    setKnob(new Image(glm::vec2(t, t), Color(0xFFAAD696u)));
}

void Slider::setKnob(Node* knob) {
    // Setting the same knob again keeps it; a different one replaces the old child.
    if (knob_ && knob_ != knob) removeChild(knob_);
    knob_ = knob;
    if (!knob_) return;
    // With a centred anchor the knob's position is its middle, which is why updateKnob places it
    // half a thickness in from each end.
    knob_->setAnchorCentered(true);
    updateKnob();
    addChild(knob_);
}

void Slider::updateKnob() {
    // Children of a scene file's own without a knob picture: nothing to place.
    if (!knob_) return;
    const glm::vec2 size = getSize();
    const float range = max_ - min_;
    // A zero range puts the knob at the start instead of dividing by zero. Example: min 0, max 100
    // and value 25 on a horizontal slider 200 by 20 give f 0.25 and x = 10 + 0.25 * 180 = 55.
    float f = range != 0.0f ? (value_ - min_) / range : 0.0f;
    f = std::clamp(f, 0.0f, 1.0f);
    if (vertical_) {
        knob_->setPosition(size.x / 2.0f, size.x / 2.0f + f * (size.y - size.x));
    } else {
        knob_->setPosition(size.y / 2.0f + f * (size.x - size.y), size.y / 2.0f);
    }
}

void Slider::setValue(float value) {
    // NaN never compares equal to value_, so it always goes on to be clamped.
    if (value == value_) return;
    value_ = value;
    // Not a number (a source holding "nan"): the start of the track.
    if (std::isnan(value) || value < min_) {
        value_ = min_;
    } else if (value > max_) {
        value_ = max_;
    }
    // The source answers at once with the value just stored.
    if (!getDataSourceName().empty()) getDataSource()->set(Value(static_cast<double>(value_)));
    updateKnob();
}

float Slider::valueAt(const glm::vec2& point) const {
    const glm::vec2 size = getSize();
    const glm::vec2 at = getPosition();
    const float run = vertical_ ? size.y - size.x : size.x - size.y;
    // A square slider has no track to move along.
    if (run == 0.0f) return min_;
    // Example: horizontal, size 200 by 20 at x 10, min 0, max 100. A point at x 110 gives along
    // 110 - 10 - 10 = 90 and value 90 / 180 * 100 = 50. Points beyond the ends give values that
    // setValue then clamps.
    const float along = vertical_ ? point.y - size.x / 2.0f - at.y : point.x - size.y / 2.0f - at.x;
    return min_ + (max_ - min_) * along / run;
}

bool Slider::mouseDown(const glm::vec2& point, eButtonName) {
    dragging_ = true;
    // The capture sends later moves and the release here even when the pointer leaves the slider.
    if (const auto scene = Application::running()) scene->setMouseCapture(shared_from_this());
    setValue(valueAt(point));
    return true;
}

bool Slider::mouseMove(const glm::vec2& point, eButtonName) {
    if (dragging_) setValue(valueAt(point));
    return containsPoint(point);
}

bool Slider::mouseUp(const glm::vec2& point, eButtonName) {
    dragging_ = false;
    if (const auto scene = Application::running()) scene->releaseMouseCapture(this);
    return containsPoint(point);
}

void Slider::onEnterStage() {
    Node::onEnterStage();
    connect();
    // A drag cut off by leaving the stage does not resume when the slider comes back.
    dragging_ = false;
}

void Slider::onValueChanged(const Value& value) {
    // A value that boundFloat cannot turn into a float leaves the slider as it is.
    if (const std::optional<float> v = boundFloat(value, "Slider", getDataSourceName())) setValue(*v);
}

} // namespace vorn
