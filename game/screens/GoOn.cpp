#include "screens/GoOn.h"

#include "app/Application.h"
#include "core/Log.h"
#include "scene/CompositeActions.h"
#include "scene/Scene.h"
#include "scene/SimpleActions.h"

#include <utility>

namespace goOn {

void now(vorn::Scene& screen, const std::string& why, const NextScreen& next) {
    vorn::Application* app = vorn::Application::instance();
    if (!app || app->runningScene().get() != &screen) return;
    vorn::log("%s: %s", screen.file().c_str(), why.c_str());
    // The screen stays alive until the switch has returned here.
    const std::shared_ptr<vorn::Scene> running = app->runningScene();
    if (const std::shared_ptr<vorn::Scene> scene = next()) app->runScene(scene, "appear");
}

void atFirstFrame(vorn::Scene& screen, const std::string& why, NextScreen next) {
    vorn::IntervalAction* steps[] = {new vorn::WaitAction(0.0f),
                                     new vorn::FunctionAction([why, next = std::move(next)](vorn::Node* node) {
                                         if (auto* scene = dynamic_cast<vorn::Scene*>(node)) now(*scene, why, next);
                                     })};
    screen.runAction(new vorn::Sequence(steps, 2));
}

} // namespace goOn
