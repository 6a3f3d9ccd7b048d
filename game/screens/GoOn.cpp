/*
 * Sends a screen on to its next screen, either at once or after a zero wait in an action sequence.
 * Both paths act only while that screen is still the running one.
 */
#include "screens/GoOn.h"

#include "app/Application.h"
#include "core/Log.h"
#include "scene/CompositeActions.h"
#include "scene/Scene.h"
#include "scene/SimpleActions.h"

#include <utility>

namespace goOn {

void now(vorn::Scene& screen, const std::string& why, const NextScreen& next) {
    if (vorn::Application::running().get() != &screen) return;
    vorn::log("%s: %s", screen.file().c_str(), why.c_str());
    next();
}

void atFirstFrame(vorn::Scene& screen, const std::string& why, NextScreen next) {
    // The zero wait puts the function step second in the sequence, so the switch runs from the
    // screen's actions rather than inside the caller.
    vorn::IntervalAction* steps[] = {new vorn::WaitAction(0.0f),
                                     new vorn::FunctionAction([why, next = std::move(next)](vorn::Node* node) {
                                         if (auto* scene = dynamic_cast<vorn::Scene*>(node)) now(*scene, why, next);
                                     })};
    screen.runAction(new vorn::Sequence(steps, 2));
}

} // namespace goOn
