/*
 * Gives tiles their look, their clicks and their moves on a board. A tile knows its board only as
 * its parent node. Its lock state comes from the board's occupied cells, and a click on an
 * unlocked tile goes to the board's tileClicked. Every move runs through animateTo: a wait, a move
 * to the tile's cell, then a final step that snaps it onto the cell, refreshes its look, re-sorts
 * the board and reports the landing. Gold and bear tiles bring their own sprites, and a bear pairs
 * with nothing and leaves the board as soon as it is free.
 */
#include "mahjong/Tile.h"

#include "app/Application.h"
#include "core/ResourceManager.h"
#include "mahjong/Board.h"
#include "mahjong/ScoreText.h"
#include "render/ImageData.h"
#include "scene/ActionManager.h"
#include "scene/CompositeActions.h"
#include "scene/Easing.h"
#include "scene/Effect.h"
#include "scene/Image.h"
#include "scene/Scene.h"
#include "scene/SimpleActions.h"

#include <cstdio>

namespace mahjong {

namespace {

const char* const kTileSprite = "data/gfx/tiles/tile.sprite.xml";

} // namespace

// A negative type loads no sprite: markers stay bare, and the gold and bear tiles load their own.
// Type 0 gets the plain sprite without a label.
Tile::Tile(int tileType) : type(tileType) {
    setAnchorCentered(true);
    if (type < 0) return;
    loadSprite(kTileSprite);
    if (type == 0) return;
    // For other types, the label image named after the type goes into the "label" image of every
    // animation that has one. It is fetched once, and only if such an image exists; if it cannot
    // be loaded, the labels stay as the sprite has them.
    char face[64];
    std::snprintf(face, sizeof(face), "data/gfx/tiles/labels/%d.png", type);
    std::shared_ptr<vorn::ImageData> frame;
    bool fetched = false;
    for (const std::string& name : getAnimationNames()) {
        const std::shared_ptr<vorn::Node> animation = getAnimation(name);
        const std::shared_ptr<vorn::Node> label = animation ? animation->findChild("label", false) : nullptr;
        const auto image = std::dynamic_pointer_cast<vorn::Image>(label);
        if (!image) continue;
        if (!fetched) {
            frame = std::dynamic_pointer_cast<vorn::ImageData>(vorn::ResourceManager::instance()->getResource(face));
            fetched = true;
        }
        if (frame) image->setImageData(frame);
    }
}

Tile::~Tile() = default;

void Tile::loadSprite(const std::string& path) {
    loadFromFile(path);
    setAnchorCentered(true);
}

// A locked tile still takes the click, so nothing beneath it receives it, but the board is not
// told.
bool Tile::mouseDown(const glm::vec2& point, vorn::eButtonName) {
    glm::vec4 local;
    if (!hitTest(point, local)) return false;
    if (isLocked()) return true;
    if (const std::shared_ptr<Board> owner = board()) {
        owner->tileClicked(std::static_pointer_cast<Tile>(shared_from_this()));
    }
    return true;
}

bool Tile::canMatch(const std::shared_ptr<Tile>& other) { return other && tileTypesMatch(type, other->type); }

void Tile::refreshState() { showLockState(); }

void Tile::showLockState() { play(isLocked() ? "locked" : "default"); }

// Without a board no tile is locked. The check compares the tile's cell, width and height against
// the board's occupied cells.
bool Tile::isLocked() {
    const std::shared_ptr<Board> owner = board();
    if (!owner) return false;
    const Board& b = *owner;
    return isLockedAt(position, static_cast<int>(width), static_cast<int>(height),
                      [&b](int x, int y, int z) { return b.occupied(x, y, z); });
}

// Only an unlocked tile turns selected. A locked one plays its locked look and sound and answers
// false.
bool Tile::select() {
    if (isLocked()) {
        play("locked");
        addEffectAtCenter("data/effects/locked_sound.xml");
        return false;
    }
    play("selected");
    addEffectAtCenter("data/effects/select_sound.xml");
    return true;
}

void Tile::showHint() { play("hint"); }

bool Tile::showsHint() const {
    const std::shared_ptr<vorn::Node> hint = getAnimation("hint");
    return hint && currentAnimation() == hint;
}

// Returns the parent as a Board, or null when the tile has no parent or the parent is not a Board.
std::shared_ptr<Board> Tile::board() {
    vorn::Node* owner = parent();
    return owner ? std::dynamic_pointer_cast<Board>(owner->shared_from_this()) : nullptr;
}

// With move false only the grid cell changes; the pixel position stays put for an animation to
// carry the tile there.
void Tile::setGridPosition(const TilePosition& p, bool move) {
    position = p;
    if (move) setPosition(gridToPixels(p));
}

void Tile::animateTo(float delay, float seconds, bool eased, bool placeSound) {
    // Two moves side by side would fight over the position, and the one
    // that ends last would leave the tile away from its cell.
    stopMoving();
    moving_ = true;
    const std::shared_ptr<Board> owner = board();
    // The move heads for the pixel position of the cell held now; the last step snaps to the cell
    // held when it runs.
    vorn::IntervalAction* move = new vorn::MoveToAction(pixelPosition(), seconds);
    if (eased) move = new vorn::EasingAction(move, vorn::QuadraticEaseOut);
    // The board is held until the tile lands: the final step sorts it.
    vorn::IntervalAction* steps[] = {
        new vorn::WaitAction(delay),
        move,
        new vorn::FunctionAction([owner, placeSound](vorn::Node* node) {
            auto* tile = dynamic_cast<Tile*>(node);
            if (!tile) return;
            tile->moving_ = false;
            // Exactly on the cell: the move's last step may miss it by a rounding.
            tile->setPosition(tile->pixelPosition());
            tile->showLockState();
            if (owner) owner->sortTiles();
            if (placeSound) tile->addEffectAtCenter("data/effects/tile_place_sound.xml");
            if (owner) owner->tileLanded();
        }),
    };
    runAction(new vorn::Sequence(steps, 3));
}

void Tile::stopMoving() {
    // Every move of a tile (the placements, the removal flight, the return
    // of an undo) holds a MoveToAction; its looks and effects hold none.
    vorn::ActionManager::instance()->removeTargetActions(this, typeid(vorn::MoveToAction), true);
    moving_ = false;
}

void Tile::animateInitial(float delay) {
    if (const std::shared_ptr<Board> owner = board()) owner->addChild(shared_from_this());
    // The tile starts 2000 pixels above its cell and drops in with an eased half-second move and
    // the place sound.
    setPosition(pixelPosition() - glm::vec2(0.0f, 2000.0f));
    animateTo(delay, 0.5f, true, true);
}

// A reshuffle moves in 0.5 seconds, while an undo's return takes 2.5; neither is eased or plays a
// sound.
void Tile::animateReshuffle(float delay) { animateTo(delay, 0.5f, false, false); }

void Tile::animateUndo(float delay) { animateTo(delay, 2.5f, false, false); }

// Built with a negative type so the base loads no plain sprite; the gold type and its own sprite
// follow.
GoldTile::GoldTile() : Tile(kNoType) {
    type = kGoldType;
    loadSprite("data/gfx/tiles/gold.sprite.xml");
}

GoldTile::~GoldTile() = default;

BearTile::BearTile() : Tile(kNoType) {
    type = kBearType;
    loadSprite("data/gfx/tiles/bear.sprite.xml");
}

BearTile::~BearTile() = default;

// A bear never pairs; it leaves the board through refreshState instead.
bool BearTile::canMatch(const std::shared_ptr<Tile>&) { return false; }

// A locked bear, or one without a board, only shows its look. A free one is taken off at once: the
// removal effect plays at its place, 50 points go through the board's addScore, and the returned
// points are shown there. The bear then joins the last undo step and leaves both the board's tiles
// and its children.
void BearTile::refreshState() {
    const std::shared_ptr<Board> owner = board();
    if (!owner || isLocked()) {
        showLockState();
        return;
    }
    // It leaves at once, also in the middle of its deal.
    stopMoving();
    // self holds the bear alive while the board removes it from its tiles and children.
    const auto self = std::static_pointer_cast<Tile>(shared_from_this());
    const std::shared_ptr<vorn::Scene> scene = vorn::Application::running();
    const glm::vec3 world = getWorldPosition();
    if (scene) scene->addEffect("data/effects/remove_bear.xml", {world.x, world.y});
    const int points = static_cast<int>(owner->addScore(50));
    showScoreEffect(world, "+" + std::to_string(points));
    owner->addToLastUndo(self);
    owner->removeTile(self, true);
    owner->removeChild(self);
}

} // namespace mahjong
