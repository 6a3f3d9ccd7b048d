/*
 * Reads a node's attributes and child elements from XML and finds children by name. load copies
 * every attribute into a map, hands it to setProperties, builds the children, and then clears
 * setUp_ so the next visit runs setup on what was loaded. A "content" attribute loads another
 * document into the same node before any attribute is handled, so the included file's children
 * come before the element's own. Child elements become states, transitions or nodes made by
 * NodeFactory, and nested nodes load through this same path.
 */
#include "scene/Node.h"

#include "core/Log.h"
#include "core/ResourceManager.h"
#include "core/XMLDocument.h"
#include "scene/LoadContext.h"
#include "scene/NodeFactory.h"

#include <tinyxml2.h>

#include <cstring>
#include <exception>

namespace vorn {

namespace {

// Gives 1 for the low word, 2 for the high one and 3 for "center"; any other text keeps current.
// Example: alignment("right", "left", "right", 0) returns 2, while "middle" returns 0 unchanged.
int alignment(const std::string& text, const char* low, const char* high, int current) {
    if (text == low) return 1;
    if (text == high) return 2;
    if (text == "center") return 3;
    return current;
}

} // namespace

void Node::load(const tinyxml2::XMLElement* element) {
    if (!element) return;
    const LoadContext::Element context(element);
    Attributes attributes;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        attributes[a->Name()] = Value(a->Value());
    }
    setProperties(attributes);
    loadChildren(element);
    // Cleared after the children are in place, so setup runs again on the loaded values even if it
    // had already run.
    setUp_ = false;
}

bool Node::loadDocument(const std::string& path) {
    // A resource that is not an XMLDocument makes the cast yield null, and the load fails like a
    // missing file.
    const auto document = std::dynamic_pointer_cast<XMLDocument>(ResourceManager::instance()->getResource(path));
    // A missing or malformed file has been logged by the resource manager.
    if (!document || !document->root()) return false;
    // A file that includes itself, or a fan of files that include each
    // other many times over, would otherwise be read without end.
    const LoadContext::File file(path, "Node content");
    // When the guard refuses the path, nothing is loaded and the node stays as it was.
    if (!file.entered()) return false;
    try {
        load(document->root());
    } catch (const std::exception& e) {
        // Whatever loaded before the fault stays; the rest of the file is lost.
        log("Can't open or parse: %s [%s]", path.c_str(), e.what());
        return false;
    }
    return true;
}

bool Node::loadFromFile(const std::string& path) {
    // Old children go first, so a reload replaces rather than adds; they are gone even if the file
    // then fails to load.
    removeAllChildren();
    return loadDocument(path);
}

void Node::setProperties(const Attributes& attributes) {
    const auto content = attributes.find("content");
    // The result is ignored: a content file that fails leaves only the element's own attributes
    // and children.
    if (content != attributes.end()) loadDocument(content->second.toString());
    LoadContext::each(attributes, [this](const std::string& key, const Value& value) { handleAttribute(key, value); });
}

void Node::handleAttribute(const std::string& key, const Value& value) {
    // Keys not listed here, "content" among them, fall through and are ignored; each single-axis
    // key passes the other axis's current value, so x and y together set both.
    if (key == "x") {
        setPosition(value.asFloat(), position_.y);
    } else if (key == "y") {
        setPosition(position_.x, value.asFloat());
    } else if (key == "w") {
        setSize({value.asFloat(), size_.y});
    } else if (key == "h") {
        setSize({size_.x, value.asFloat()});
    } else if (key == "scale") {
        const float s = value.asFloat();
        setScale({s, s});
    } else if (key == "scale_x") {
        setScale({value.asFloat(), scale_.y});
    } else if (key == "scale_y") {
        setScale({scale_.x, value.asFloat()});
    } else if (key == "color" || key == "c") {
        color_ = Color(value.toString());
    } else if (key == "name") {
        name_ = value.toString();
    } else if (key == "angle") {
        setRotation(value.asFloat());
    } else if (key == "anchor_x") {
        setAnchor({value.asFloat(), anchor_.y});
    } else if (key == "anchor_y") {
        setAnchor({anchor_.x, value.asFloat()});
    } else if (key == "anchor") {
        // Any text other than "center" calls setAnchorCentered(false).
        setAnchorCentered(value.toString() == "center");
    } else if (key == "fillParent") {
        fillParent_ = value.asBool();
    } else if (key == "centerParent") {
        centerParent_ = value.asBool();
    } else if (key == "fitParent") {
        fitParent_ = value.asBool();
    } else if (key == "visible") {
        visible_ = value.asBool();
    } else if (key == "enabled") {
        enabled_ = value.asBool();
    } else if (key == "scissor" || key == "clip" || key == "clipping") {
        clipping_ = value.asBool();
    } else if (key == "action") {
        action_ = value.toString();
    } else if (key == "stateStop" || key == "state_stop") {
        stateStop_ = value.asBool();
    } else if (key == "parentAlign") {
        parentAlign_ = alignment(value.toString(), "left", "right", parentAlign_);
    } else if (key == "parentVAlign") {
        parentVAlign_ = alignment(value.toString(), "top", "bottom", parentVAlign_);
    } else if (key == "stateDataSource") {
        setStateDataSource(value.toString());
    }
}

void Node::loadChildren(const tinyxml2::XMLElement* element) {
    if (!element) return;
    // NextSiblingElement skips text and comments, so only elements are visited, in document order.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        loadChild(child);
    }
}

void Node::loadChild(const tinyxml2::XMLElement* child) {
    const char* name = child->Name();
    if (std::strcmp(name, "state") == 0) {
        // Parsed before the name check, so a state that is then dropped has still had its
        // attributes read.
        State state = State::parse(child);
        // A state is found by its name; one without could never be reached.
        if (!child->Attribute("name")) {
            log("Node::loadChildren: state without a name ignored (node name: %s)", name_.c_str());
            return;
        }
        // A state whose name is already present replaces the earlier one.
        addState(state);
    } else if (std::strcmp(name, "transition") == 0) {
        const char* from = child->Attribute("from");
        const char* to = child->Attribute("to");
        // A transition without both ends is dropped without a log.
        if (!from || !to) return;
        const LoadContext::Element context(child);
        Transition transition;
        for (const char* key : {"time", "delay"}) {
            const char* text = child->Attribute(key);
            if (!text) continue;
            // The key picks the field, so both attributes share one read; if
            // LoadContext::attribute never runs the callback, the field keeps its default.
            float& field = std::strcmp(key, "time") == 0 ? transition.time : transition.delay;
            LoadContext::attribute(key, Value(text), [&] { field = Value(text).asFloat(); });
        }
        addTransition(from, to, transition);
    } else if (std::shared_ptr<Node> node = NodeFactory::instance().create(child)) {
        addChild(node);
    }
}

// All direct children are checked before any grandchild, so a matching child wins over a deeper
// match; null when nothing matches.
std::shared_ptr<Node> Node::findChild(const std::string& name, bool recursive) const {
    for (const auto& child : children_) {
        if (child->name_ == name) return child;
    }
    if (!recursive) return nullptr;
    for (const auto& child : children_) {
        if (std::shared_ptr<Node> found = child->findChild(name, true)) return found;
    }
    return nullptr;
}

Node::Children Node::findChildrenByName(const std::string& name, bool recursive) const {
    // Returns every match, with the same name test findChild uses.
    return findChildren([&name](const std::shared_ptr<Node>& n) { return n->name_ == name; }, recursive, false);
}

bool Node::showOnlyChild(const std::string& name) {
    bool matched = false;
    for (const auto& child : children_) {
        // Every child with another name is hidden, even one shown before; several children sharing
        // the name are all shown. Returns false after hiding all when none matched.
        child->visible_ = child->name_ == name;
        matched = matched || child->visible_;
        // A hidden child also gives up hover, so no input reaches it while hidden.
        if (!child->visible_) releaseHovered(child.get());
    }
    return matched;
}

} // namespace vorn
