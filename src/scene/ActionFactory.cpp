/*
 * Maps XML element names to action types and builds one action per element. instance() hands out
 * one factory, never destroyed, whose table makes default-constructed actions; createOwned picks a
 * creator by the element's name, counts the action against the current load's bound of nodes and
 * actions, and lets the new action read its element.
 */
#include "scene/ActionFactory.h"

#include "scene/CompositeActions.h"
#include "scene/LoadContext.h"
#include "scene/SimpleActions.h"

#include <tinyxml2.h>

namespace vorn {

namespace {

template <typename T>
Action* make() {
    return new T();
}

} // namespace

ActionFactory* ActionFactory::instance() {
    static ActionFactory* factory = new ActionFactory();
    return factory;
}

ActionFactory::ActionFactory() {
    creators_ = {
        {"sequence", make<Sequence>},   {"spawn", make<Spawn>},       {"wait", make<WaitAction>},
        {"easing", make<EasingAction>}, {"move", make<MoveAction>},   {"move_to", make<MoveToAction>},
        {"repeat", make<RepeatAction>}, {"rotate", make<RotateAction>}, {"rotate_to", make<RotateToAction>},
        {"scale", make<ScaleAction>},   {"color", make<ColorAction>},
    };
}

std::unique_ptr<Action> ActionFactory::createOwned(const tinyxml2::XMLElement* element) {
    if (!element) return nullptr;
    const auto creator = creators_.find(element->Name());
    // An unknown name returns before make() is called, so it uses none of the load's bound.
    if (creator == creators_.end() || !LoadContext::make()) return nullptr;
    std::unique_ptr<Action> action(creator->second());
    action->loadFromXML(element);
    return action;
}

Action* ActionFactory::create(const tinyxml2::XMLElement* element) { return createOwned(element).release(); }

} // namespace vorn
