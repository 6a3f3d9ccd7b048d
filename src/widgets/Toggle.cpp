/*
 * Draws a two-state control from named children. One of "default", "active" and "pressed" is shown
 * at a time through showOnlyChild, by hover and press, while "mark" and "off_mark" follow isOn().
 * With no children of its own it builds a plain look of four rectangles. Hover enter and leave
 * events switch between active and default. A release that Node::mouseUp accepts calls onClick and
 * then shows active again.
 */
#include "widgets/Toggle.h"

#include "core/EventDispatcher.h"
#include "core/InputEvents.h"
#include "scene/Image.h"

#include <cstdint>
#include <memory>

namespace vorn {

void Toggle::addDefaultLook() {
    const glm::vec2 size = getSize();
    struct Look {
        const char* name;
        glm::vec2 size;
        std::uint32_t color;
        glm::vec2 position;
    };
    // The pressed look is shifted by 2 so that it seems pushed in; the mark is inset by 4 on each
    // side.
    const Look looks[] = {{"default", size, 0xA0A0A0A0u, {0, 0}},
                          {"active", size, 0xFFAAD696u, {0, 0}},
                          {"pressed", size, 0xFFAAD696u, {2, 2}},
                          {"mark", size - glm::vec2(8, 8), 0xFFFFFFFFu, {4, 4}}};
    for (const Look& look : looks) {
        auto rectangle = std::make_shared<Image>(look.size, Color(look.color));
        rectangle->setName(look.name);
        rectangle->setPosition(look.position);
        addChild(rectangle);
    }
}

void Toggle::loadChildren(const tinyxml2::XMLElement* element) {
    Node::loadChildren(element);
    if (children().empty()) addDefaultLook();
}

void Toggle::onSetup() {
    if (children().empty()) addDefaultLook();
    showOnlyChild("default");
    updateMarks();
    auto* dispatcher = EventDispatcher::instance();
    dispatcher->listen<MouseEnterEvent>(
        this,
        [this](MouseEnterEvent&) {
            showOnlyChild("active");
            updateMarks();
        },
        ListenMode::replace);
    dispatcher->listen<MouseLeaveEvent>(
        this,
        [this](MouseLeaveEvent&) {
            showOnlyChild("default");
            updateMarks();
        },
        ListenMode::replace);
}

bool Toggle::mouseDown(const glm::vec2& point, eButtonName button) {
    if (!Node::mouseDown(point, button)) return false;
    // A look without a "pressed" child shows its "active" one while pressed.
    if (!showOnlyChild("pressed")) showOnlyChild("active");
    updateMarks();
    return true;
}

bool Toggle::mouseUp(const glm::vec2& point, eButtonName button) {
    // The script may replace the scene and with it the last other owner of
    // this widget.
    const std::shared_ptr<Node> self = weak_from_this().lock();
    if (!Node::mouseUp(point, button)) return false;
    onClick();
    showOnlyChild("active");
    updateMarks();
    return true;
}

// Called after every look change, so the marks follow isOn() whatever showOnlyChild left visible.
void Toggle::updateMarks() {
    const bool on = isOn();
    if (const auto mark = findChild("mark", false)) mark->setVisible(on);
    if (const auto off = findChild("off_mark", false)) off->setVisible(!on);
}

} // namespace vorn
