#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vorn {
class Scene;
}
class Level;

// Every switch from one screen of the game to the next, in one place: a
// screen asks for the switch, and the steps of each (which screen is made,
// from which entry state) are here. Also what the map asks of the artifact
// collection. Tests may put screens of their own in place of the game
// screen and the album.
namespace screenLinks {

// The studio's splash, the game's first screen.
void toSplash();
// The widget gallery, shown in place of the game.
void toGallery();
// The loading screen, once the splash is over.
void toLoading();
// A new map, entered from entryState: "appear_from_load" after the loading
// screen, "appear" from everywhere else.
void toMap(const std::string& entryState = "appear");
// The game screen for a level; nothing without a level.
void toGame(const std::shared_ptr<Level>& level);
// The album.
void toAlbum();
// The level editor on a level.
void toEditor(const std::shared_ptr<Level>& level);

// Publishes "collectedPartsAvailable" and "collectedPartsCount" for the
// selected player.
void publishArtifactCounts();
// The selected player holds parts not yet placed in the album.
bool hasCollectedArtifactParts();

// Screens of the test's own in place of the game screen and the album;
// empty functions restore the real ones.
using GameSceneMaker = std::function<std::shared_ptr<vorn::Scene>(const std::shared_ptr<Level>&)>;
using AlbumSceneMaker = std::function<std::shared_ptr<vorn::Scene>()>;
void setSceneMakersForTesting(GameSceneMaker game, AlbumSceneMaker album);

} // namespace screenLinks
