/*
 * Shows the splash scene and makes sure it leads to the loading screen. On entering the stage it
 * binds the script command startPreload once per process, until resetForTests clears the flag. A
 * scene with no slideshow, including one whose file failed to load, moves on at the first frame.
 * Otherwise every slideshow's finish event is watched, and the splash moves on once all shows are
 * past their last slide, in case the scene's own script did not.
 */
#include "screens/SplashScene.h"

#include "app/Application.h"
#include "core/EventDispatcher.h"
#include "core/VM.h"
#include "screens/GoOn.h"
#include "screens/ScreenLinks.h"
#include "screens/TreeLog.h"
#include "widgets/Slideshow.h"

#include <functional>
#include <memory>

namespace {

// Shared by every splash: the VM binding is global, so a later splash need not bind the command
// again.
bool commandsBound = false;

vorn::Node::Children slideshowsOf(const vorn::Node& root) {
    return root.findChildren(
        [](const std::shared_ptr<vorn::Node>& node) { return dynamic_cast<vorn::Slideshow*>(node.get()) != nullptr; },
        true, false);
}

} // namespace

// Whether the file was read only changes the log line when the splash finds no slideshow.
SplashScene::SplashScene() : vorn::Scene(vorn::Application::instance()) { fileRead_ = load("data/scenes/splash.sg.xml"); }

SplashScene::~SplashScene() = default;

void SplashScene::onEnterStage() {
    treeLog::later(*this, "SplashScene", "after entry", 0.3f);
    if (!commandsBound) {
        commandsBound = true;
        vorn::VM::registerFunction("startPreload", std::function<void()>(&SplashScene::startPreload));
    }
    // The search runs over the whole tree; an unreadable file leaves none, so that case also takes
    // the first-frame path.
    const Children shows = slideshowsOf(*this);
    if (shows.empty()) {
        goOn::atFirstFrame(*this,
                           fileRead_ ? "no slideshow ends the splash; the loading screen follows"
                                     : "cannot be read; the loading screen follows",
                           screenLinks::toLoading);
        return;
    }
    const std::weak_ptr<vorn::Node> self = weak_from_this();
    // Each handler holds only a weak pointer, so a finish after the splash is gone does nothing.
    for (const auto& show : shows) {
        vorn::EventDispatcher::instance()->listen<vorn::Slideshow::FinishEvent>(
            show.get(),
            [self](vorn::Slideshow::FinishEvent&) {
                const auto splash = std::dynamic_pointer_cast<SplashScene>(self.lock());
                // With several shows, only the finish event of the last show still running goes
                // on.
                if (!splash || !splash->showsOver()) return;
                goOn::now(*splash, "the splash's show ended without going on; the loading screen follows",
                          screenLinks::toLoading);
            },
            vorn::ListenMode::replace);
    }
}

bool SplashScene::showsOver() const {
    for (const auto& node : slideshowsOf(*this)) {
        const auto& show = dynamic_cast<const vorn::Slideshow&>(*node);
        // Example: a show of 3 slides counts as over once its index reaches 3.
        if (show.getSlideIndex() < static_cast<int>(show.slides().size())) return false;
    }
    return true;
}

// Clearing the flag makes the next splash to enter the stage bind startPreload again.
void SplashScene::resetForTests() { commandsBound = false; }

void SplashScene::startPreload() { screenLinks::toLoading(); }
