/*
 * Carries out each screen switch. A maker builds the new scene, and run hands it to the running
 * application with an entry state; nothing happens when there is no application or the maker gives
 * null. The game and album screens come from replaceable makers held in function-local statics,
 * and an empty maker falls back to the real GameScene or AlbumScene. The artifact helpers forward
 * to the ArtifactManager singleton.
 */
#include "screens/ScreenLinks.h"

#include "app/Application.h"
#include "core/Log.h"
#include "scene/Scene.h"
#include "screens/AlbumScene.h"
#include "screens/ArtifactManager.h"
#include "screens/EditorScene.h"
#include "screens/GalleryScene.h"
#include "screens/GameScene.h"
#include "screens/LoadScene.h"
#include "screens/MapScene.h"
#include "screens/SplashScene.h"

#include <utility>

namespace screenLinks {

namespace {

// The maker starts empty, so the real game screen is built until a test sets one.
GameSceneMaker& gameMaker() {
    static GameSceneMaker maker;
    return maker;
}

AlbumSceneMaker& albumMaker() {
    static AlbumSceneMaker maker;
    return maker;
}

// The screen that make gives becomes the running application's current
// one; without an application none is made.
template <typename Make>
void run(const Make& make, const std::string& entryState) {
    // A null scene from make leaves the current screen in place.
    vorn::Application* app = vorn::Application::instance();
    if (!app) return;
    if (const std::shared_ptr<vorn::Scene> scene = make()) app->runScene(scene, entryState);
}

} // namespace

void setSceneMakersForTesting(GameSceneMaker game, AlbumSceneMaker album) {
    gameMaker() = std::move(game);
    albumMaker() = std::move(album);
}

void toSplash() {
    run([] { return std::make_shared<SplashScene>(); }, "appear");
}

void toGallery() {
    run([] { return std::make_shared<GalleryScene>(vorn::Application::instance()); }, "appear");
}

void toLoading() {
    run([] { return std::make_shared<LoadScene>(); }, "appear");
}

void toMap(const std::string& entryState) {
    run([] { return std::make_shared<MapScene>(); }, entryState);
}

// A null level is logged and the current screen stays.
void toGame(const std::shared_ptr<Level>& level) {
    if (!level) {
        vorn::log("screens: no level to play; the screen stays");
        return;
    }
    run(
        [&level]() -> std::shared_ptr<vorn::Scene> {
            // level is captured by reference; that is fine because run calls the lambda before
            // toGame returns.
            return gameMaker() ? gameMaker()(level) : std::make_shared<GameScene>(level);
        },
        "appear");
}

void toAlbum() {
    run([]() -> std::shared_ptr<vorn::Scene> { return albumMaker() ? albumMaker()() : std::make_shared<AlbumScene>(); },
        "appear");
}

void toEditor(const std::shared_ptr<Level>& level) {
    run([&level] { return std::make_shared<EditorScene>(level); }, "appear");
}

void publishArtifactCounts() { ArtifactManager::instance()->publishCounts(); }

bool hasCollectedArtifactParts() { return !ArtifactManager::instance()->collectedParts().empty(); }

} // namespace screenLinks
