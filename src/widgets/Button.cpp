/*
 * A button node whose look is a set of named children shown one at a time. setProperties reads its
 * attributes, and loadChildren builds a default look when the markup gave no children, then passes
 * the text and data source to every Text below the button. onSetup does the same default-look
 * check for buttons made in code, shows the first look and listens for hover. The mouse methods
 * switch looks, show click effects, run the click script and post a ClickEvent.
 */
#include "widgets/Button.h"

#include "core/EventDispatcher.h"
#include "core/InputEvents.h"
#include "core/Localization.h"
#include "core/Locale.h"
#include "core/VM.h"
#include "scene/Image.h"
#include "scene/LoadContext.h"
#include "scene/Text.h"
#include "widgets/UiDefaults.h"

#include <cstdint>
#include <memory>

namespace vorn {

namespace {

// The name, fill color and offset of one look child that createDefaultLook makes; only "pressed"
// is offset, by (2, 2).
struct Look {
    const char* name;
    std::uint32_t color;
    glm::vec2 position;
};

} // namespace

Button::Button() { setStateStop(true); }

Button::~Button() = default;

void Button::setProperties(const Attributes& attributes) {
    Node::setProperties(attributes);
    // The key is applied after the loop, so a "key" attribute wins over "text" in either order:
    // text="Go" with key="go" shows the localized text for "go".
    std::string key;
    LoadContext::each(attributes, [&](const std::string& name, const Value& value) {
        if (name == "on_click") {
            onClick_ = value.toString();
        } else if (name == "text") {
            text_ = value.toString();
        } else if (name == "key") {
            key = value.toString();
        } else if (name == "dataSource") {
            dataSourceName_ = value.toString();
        }
    });
    if (!key.empty()) text_ = Localization::instance()->current()->text(key);
}

void Button::loadChildren(const tinyxml2::XMLElement* element) {
    Node::loadChildren(element);
    // The default look is built before the text is applied, so the labels of a named button's look
    // also get text_.
    if (children().empty()) createDefaultLook();
    if (text_.empty() && dataSourceName_.empty()) return;
    // Every Text found is updated, including the labels inside look holders.
    for (const auto& node : findChildrenOfType(typeid(Text), true)) {
        auto* text = dynamic_cast<Text*>(node.get());
        if (!text) continue;
        if (!text_.empty()) text->setText(text_);
        if (!dataSourceName_.empty()) text->setDataSource(dataSourceName_);
    }
}

void Button::createDefaultLook() {
    const glm::vec2 size = getSize();
    // A named button gets holder nodes, each with a rectangle and a centered label showing the
    // name. An unnamed button gets bare rectangles with no label.
    if (!getName().empty()) {
        const Look looks[] = {{"default", 0xA0A0A0A0u, {0, 0}},
                              {"active", 0xA0AAD696u, {0, 0}},
                              {"pressed", 0xA0AAD696u, {2, 2}}};
        for (const Look& look : looks) {
            auto holder = std::make_shared<Node>();
            holder->setName(look.name);
            holder->setSize(size);
            holder->setPosition(look.position);
            holder->addChild(std::make_shared<Image>(size, Color(look.color)));
            auto label = std::make_shared<Text>();
            label->setText(getName());
            label->setCenterParent(true);
            holder->addChild(label);
            addChild(holder);
        }
        return;
    }
    const Look looks[] = {{"default", 0xA0A0A0A0u, {0, 0}},
                          {"active", 0xFFAAD696u, {0, 0}},
                          {"pressed", 0xFFAAD696u, {2, 2}}};
    for (const Look& look : looks) {
        auto rectangle = std::make_shared<Image>(size, Color(look.color));
        rectangle->setName(look.name);
        rectangle->setPosition(look.position);
        addChild(rectangle);
    }
}

void Button::onSetup() {
    // Buttons made in code never pass through loadChildren, so the default look is checked for
    // here as well.
    if (children().empty()) createDefaultLook();
    showOnlyChild(isEnabled() ? "default" : "disabled");
    // Hover changes the look of an enabled button only: an enter or a leave
    // queued before the button was disabled (the pointer moving on in the
    // frame of the click that disabled it) would show it as clickable.
    auto* dispatcher = EventDispatcher::instance();
    dispatcher->listen<MouseEnterEvent>(
        this,
        [this](MouseEnterEvent&) {
            if (isEnabled()) showOnlyChild("active");
        },
        ListenMode::replace);
    dispatcher->listen<MouseLeaveEvent>(
        this,
        [this](MouseLeaveEvent&) {
            if (isEnabled()) showOnlyChild("default");
        },
        ListenMode::replace);
}

bool Button::mouseDown(const glm::vec2& point, eButtonName) {
    // When there is no "pressed" child, showOnlyChild returns false and "active" is shown instead.
    // The return value tells whether the press landed on the button.
    if (isEnabled() && !showOnlyChild("pressed")) showOnlyChild("active");
    return containsPoint(point);
}

bool Button::mouseUp(const glm::vec2& point, eButtonName) {
    // The script may replace the scene and with it the last other owner of
    // this button; the event is posted after it.
    const std::shared_ptr<Node> self = shared_from_this();
    // Where the release fell only decides the return value; the script and the ClickEvent do not
    // depend on it.
    const bool inside = containsPoint(point);
    if (!isEnabled()) {
        addEffectAtCenter(UiDefaults::instance()->inactiveClickEffect());
        return inside;
    }
    showOnlyChild("active");
    addEffectAtCenter(UiDefaults::instance()->clickEffect());
    if (!onClick_.empty()) {
        // This is a copy because the script may change onClick_ while it runs.
        const std::string script = onClick_;
        VM::execute(script);
    }
    EventDispatcher::instance()->post(new ClickEvent(this));
    return inside;
}

// A change of the enabled state resets the look to "default" or "disabled", dropping any hover or
// pressed look.
void Button::onEnabledChanged() { showOnlyChild(isEnabled() ? "default" : "disabled"); }

} // namespace vorn
