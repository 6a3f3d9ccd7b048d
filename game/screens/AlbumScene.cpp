/*
 * Runs the album screen, where collected artifact parts are listed and placed on artifact places
 * across pages 1 to 9. Each entry to the stage rebuilds the parts list and the places from the
 * artifact collection. It also starts listening for placements and makes this album the receiver
 * of the collection's place-complete callback. Leaving or destruction undoes both, and
 * callbackOwner ensures an album clears only a callback it set. A one-time tutorial opens a second
 * after each user's first entry, as a pushed state.
 */
#include "screens/AlbumScene.h"

#include "app/Application.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Keys.h"
#include "core/Log.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "core/VM.h"
#include "scene/CompositeActions.h"
#include "scene/SimpleActions.h"
#include "screens/ArtifactManager.h"
#include "screens/ArtifactPartNode.h"
#include "screens/ArtifactPlaceNode.h"
#include "screens/GoOn.h"
#include "screens/ScreenLinks.h"
#include "screens/TreeLog.h"

#include <memory>

namespace {

constexpr const char* kSceneFile = "data/scenes/album.sg.xml";
constexpr const char* kTileFile = "data/scenes/album/parts/part_scroll_tile.xml";
constexpr const char* kPageSource = "currentAlbumPage";
constexpr const char* kTutorialFlag = "insideAlbumTutorialShown";
constexpr int kFirstPage = 1;
constexpr int kLastPage = 9;

// The album whose onPageComplete the collection calls; cleared when that
// album leaves the stage or goes.
AlbumScene* callbackOwner = nullptr;

int currentPage() { return vorn::DataSource::get(kPageSource)->value().asInt(); }

} // namespace

// fileRead_ keeps whether the scene file loaded; onEnterStage leaves for the map when it did not.
AlbumScene::AlbumScene() : vorn::Scene(vorn::Application::instance()) {
    fileRead_ = load(kSceneFile);
    setupScripting();
}

AlbumScene::~AlbumScene() {
    stopListening();
    if (callbackOwner == this) {
        ArtifactManager::instance()->setPlaceCompleteCallback(nullptr);
        callbackOwner = nullptr;
    }
}

// The page functions look up the running scene, so a call while another scene runs does nothing.
void AlbumScene::setupScripting() {
    vorn::VM::registerFunction("toMap", std::function<void()>([] { screenLinks::toMap(); }));
    vorn::VM::registerFunction("prevPage", std::function<void()>([] {
                                   if (const auto album = vorn::Application::running<AlbumScene>()) album->prevPage();
                               }));
    vorn::VM::registerFunction("nextPage", std::function<void()>([] {
                                   if (const auto album = vorn::Application::running<AlbumScene>()) album->nextPage();
                               }));
}

void AlbumScene::onSetup() { listenForPlacements(); }

void AlbumScene::listenForPlacements() {
    // Does nothing when already listening, so entering the stage again cannot add a second
    // listener.
    if (placedListener_) return;
    placedListener_ = new vorn::EventListener(typeid(ArtifactManager::ArtifactPlacedEvent), [this](vorn::Event*) {
        // Only the tutorial itself is closed: a popup that opened over it
        // (a place just completed) stays for the player to read.
        if (tutorialShowing_ && getCurrentState() == "albumTutorial") popState();
        treeLog::later(*this, "AlbumScene", "part placed", 0.3f);
    });
    vorn::EventDispatcher::instance()->addListener(ArtifactManager::instance(), placedListener_, true);
}

void AlbumScene::stopListening() {
    if (!placedListener_) return;
    // The member is cleared before the dispatcher is told, so a second call finds nothing to
    // remove.
    vorn::EventListener* listener = placedListener_;
    placedListener_ = nullptr;
    vorn::EventDispatcher::instance()->removeListener(listener);
}

void AlbumScene::onEnterStage() {
    if (!fileRead_) {
        // Nothing to place parts on, and no button back: the map again.
        goOn::atFirstFrame(*this, "cannot be read; back to the map", [] { screenLinks::toMap(); });
        return;
    }
    // Entering again after leaving: the listener went with the exit.
    listenForPlacements();
    ArtifactManager* artifacts = ArtifactManager::instance();
    artifacts->setPlaceCompleteCallback(
        [this](int place, const std::string& placeName) { onPageComplete(place, placeName); });
    callbackOwner = this;
    // The album opens on the first place not yet complete.
    vorn::DataSource::get(kPageSource)->set(vorn::Value(artifacts->firstIncompletePlace()));
    buildAlbum();

    vorn::User* user = vorn::UserManager::instance()->currentUser();
    // The tutorial is shown once per user. The flag is stored at once, before the tutorial opens,
    // and the scene stays disabled until showAlbumTutorial enables it after the one-second wait.
    if (user && !user->getValue(kTutorialFlag).tryAs<bool>().value_or(false)) {
        setEnabled(false);
        vorn::IntervalAction* steps[] = {new vorn::WaitAction(1.0f),
                                         new vorn::FunctionAction([this](vorn::Node*) { showAlbumTutorial(); })};
        runAction(new vorn::Sequence(steps, 2));
        user->setValue(vorn::Value(true), kTutorialFlag);
        vorn::UserManager::instance()->userDataChanged();
    }
    treeLog::later(*this, "AlbumScene", "after entry", 0.8f);
}

void AlbumScene::onExitStage() {
    stopListening();
    // Only the album that set the callback clears it, so leaving one album cannot cut off the
    // callback of another that has entered since.
    if (callbackOwner == this) {
        ArtifactManager::instance()->setPlaceCompleteCallback(nullptr);
        callbackOwner = nullptr;
    }
}

void AlbumScene::onPopState(const std::string& leaving) {
    // However the tutorial closes (a placement, Escape, a button), it no
    // longer shows; a flag left behind would close the next popup instead.
    if (leaving == "albumTutorial") tutorialShowing_ = false;
}

// Removes every ArtifactPlaceNode from the parent of each "artifactPlace" marker. The markers
// stay, so the places can be built again.
void AlbumScene::removePlaces() {
    for (const std::shared_ptr<vorn::Node>& marker : findChildrenByName("artifactPlace", true)) {
        const std::shared_ptr<vorn::Node> artifact = marker->getParent();
        if (!artifact) continue;
        for (const std::shared_ptr<vorn::Node>& child : artifact->getChildren()) {
            if (std::dynamic_pointer_cast<ArtifactPlaceNode>(child)) artifact->removeChild(child);
        }
    }
}

void AlbumScene::buildAlbum() {
    ArtifactManager* artifacts = ArtifactManager::instance();
    // The parts list is emptied and rebuilt with one tile per collected part that the part table
    // knows, each with the part centred in it.
    if (const std::shared_ptr<vorn::Node> list = findNode("partsNodelist")) {
        list->removeAllChildren();
        for (const std::string& id : artifacts->collectedParts()) {
            if (!artifacts->parts().contains(id)) {
                // It could never be placed; a tile for it would only mislead.
                vorn::log("AlbumScene: part %s is not in the part table, not listed", id.c_str());
                continue;
            }
            auto tile = std::make_shared<vorn::Node>(std::string(kTileFile));
            auto part = std::make_shared<ArtifactPartNode>(id);
            part->setCenterParent(true);
            tile->addChild(part);
            list->addChild(tile);
        }
    } else {
        vorn::log("AlbumScene: no node \"partsNodelist\" in %s", kSceneFile);
    }

    // Entering the stage again must not lay a second place over an artifact.
    removePlaces();
    const std::set<std::string>& placed = artifacts->placedParts();
    // Each marker gets one place, named after the marker's parent and filling it. Every placed
    // part whose group matches the place's group is shown on it.
    for (const std::shared_ptr<vorn::Node>& marker : findChildrenByName("artifactPlace", true)) {
        const std::shared_ptr<vorn::Node> artifact = marker->getParent();
        if (!artifact) continue;
        auto place = std::make_shared<ArtifactPlaceNode>(artifact->getName());
        place->setFillParent(true);
        artifact->addChild(place);
        for (const std::string& id : placed) {
            if (ArtifactManager::groupOfPart(id) == place->groupId()) place->showPart(id);
        }
    }
}

bool AlbumScene::keyDown(int key) {
    if (key == vorn::KEY_ESCAPE) {
        popState();
        return true;
    }
    vorn::Application* app = vorn::Application::instance();
    // In dev mode only, F8 takes every part off its place and builds the album anew.
    if (key == vorn::KEY_F8 && app && app->isDevMode()) {
        ArtifactManager::instance()->unplaceAll();
        removePlaces();
        buildAlbum();
        return true;
    }
    return vorn::Scene::keyDown(key);
}

// The page stays within 1 to 9. On page 1, prevPage neither changes the page nor plays the flip
// sound, and nextPage does the same on page 9.
void AlbumScene::prevPage() {
    const int page = currentPage();
    if (page <= kFirstPage) return;
    vorn::DataSource::get(kPageSource)->set(vorn::Value(page - 1));
    addEffectAtCenter("data/effects/album_flip_sound.xml");
    treeLog::later(*this, "AlbumScene", "page turn", 0.1f);
}

void AlbumScene::nextPage() {
    const int page = currentPage();
    if (page >= kLastPage) return;
    vorn::DataSource::get(kPageSource)->set(vorn::Value(page + 1));
    addEffectAtCenter("data/effects/album_flip_sound.xml");
    treeLog::later(*this, "AlbumScene", "page turn", 0.1f);
}

// The completed place's name is also the state that opens its popup. It is pushed over the current
// state, so popState returns to the album; the place number is not used.
void AlbumScene::onPageComplete(int, const std::string& placeName) {
    pushState();
    setState(placeName);
    treeLog::later(*this, "AlbumScene", "place complete", 0.5f);
}

void AlbumScene::showAlbumTutorial() {
    // The flag is set before the state changes, so the placement listener knows the tutorial is
    // its to close; onPopState clears the flag.
    tutorialShowing_ = true;
    pushState();
    setState("albumTutorial");
    setEnabled(true);
    treeLog::later(*this, "AlbumScene", "album tutorial", 0.5f);
}
