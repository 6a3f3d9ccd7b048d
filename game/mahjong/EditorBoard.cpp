/*
 * Lays out a level for editing: every grid cell that can begin a tile and holds no level tile gets
 * a small marker tile, so a click on a marker adds a tile and a click on a tile removes it (see
 * EditorTile). The level's mode, its bear count and the edited layer live in named data sources.
 * The constructor writes the first two and then listens to all three, so edits from the interface
 * reach the level and recompute the published tile counts. build runs on each entry to the stage
 * and starts from an empty grid, and placeTile and clearTile keep markers and tiles from sharing a
 * cell.
 */
#include "mahjong/EditorBoard.h"

#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "mahjong/Level.h"
#include "mahjong/EditorTile.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace mahjong {

namespace {

// Reads a data source as an integer. A value that is not a number is logged and read as 0, so a
// bad entry from the interface gives layer, mode or count 0 instead of failing.
int readInteger(const std::string& name) {
    const vorn::Value& value = vorn::DataSource::get(name)->value();
    const std::optional<std::int32_t> n = value.tryAs<std::int32_t>();
    if (!n) vorn::log("%s is not a number [%s]", name.c_str(), value.toString().c_str());
    return n.value_or(0);
}

// The caller owns the returned listener and must remove it from the dispatcher; the destructor
// does this for the three the board keeps.
vorn::EventListener* listen(const std::string& name, std::function<void()> call) {
    auto* listener = new vorn::EventListener(typeid(vorn::DataSource::ChangedEvent),
                                             [call = std::move(call)](vorn::Event*) { call(); });
    vorn::EventDispatcher::instance()->addListener(vorn::DataSource::get(name), listener, false);
    return listener;
}

} // namespace

EditorBoard::EditorBoard(const std::shared_ptr<Level>& layout) : Board(layout) {
    // These are written before the listeners exist, so the first values do not call back into
    // onModeChanged or onBearsCountChanged. A board without a level shows mode 1 and no bears.
    vorn::DataSource::get("mahjongMode")->set(vorn::Value(layout ? layout->mode : 1));
    vorn::DataSource::get("bearsCount")->set(vorn::Value(layout ? layout->bearsCount : 0));
    layerListener_ = listen("layer", [this] { onLayerChanged(); });
    modeListener_ = listen("mahjongMode", [this] { onModeChanged(); });
    bearsListener_ = listen("bearsCount", [this] { onBearsCountChanged(); });
    maxX = kGridColumns;
    maxY = kGridRows;
    // Every tile the grid can hold lies inside, so every cell's marker
    // takes clicks.
    const glm::vec2 farthest = gridToPixels(TilePosition(kGridColumns - 2, kGridRows - 2, 0));
    // gridToPixels gives where a tile's centre goes, since tiles are centre-anchored, so adding
    // half a tile image reaches the right and lower edge of the last tile.
    setSize({farthest.x + kTileImageWidth * 0.5f, farthest.y + kTileImageHeight * 0.5f});
}

// Each constructor listener is removed because its callback captures this board; a later change
// event would otherwise call into a destroyed board.
EditorBoard::~EditorBoard() {
    for (vorn::EventListener* listener : {layerListener_, modeListener_, bearsListener_}) {
        vorn::EventDispatcher::instance()->removeListener(listener);
    }
}

std::shared_ptr<Tile> EditorBoard::createTile(const LevelPlace& place) {
    // A negative type makes a one-cell marker; any other type makes a full tile of that type.
    std::shared_ptr<Tile> tile = place.type < 0 ? std::make_shared<EditorTile>() : std::make_shared<EditorTile>(place.type);
    tile->setGridPosition(place.position, true);
    return tile;
}

void EditorBoard::onEnterStage() { build(); }

void EditorBoard::build() {
    // A second entry starts again rather than laying a second set of tiles
    // over the first.
    removeAllChildren();
    tiles.clear();
    for (auto& layer : grid)
        for (auto& row : layer)
            for (auto& cell : row) cell.reset();
    if (level) {
        for (const LevelPlace& place : level->places) addTile(createTile(place));
    }
    // Markers go only where a tile can begin and cellAt finds nothing after the level's tiles are
    // laid.
    for (int z = 0; z < kGridLayers; ++z) {
        for (int y = 0; y < kGridRows; ++y) {
            for (int x = 0; x < kGridColumns; ++x) {
                const TilePosition cell(x, y, z);
                if (cell.holdsTile() && !cellAt(cell)) addTile(createTile(LevelPlace(cell, kNoType)));
            }
        }
    }
    sortTiles();
    publishCounts();
    // The top layer in use is shown editable. Writing it to "layer" keeps the layer control in
    // step with what is shown.
    showLayer(maxZ);
    vorn::DataSource::get("layer")->set(vorn::Value(maxZ));
}

// Layers up to n are editable and drawn in full colour. Layer n+1 stays visible in another colour
// but takes no clicks, and higher layers are hidden. With n = 1, layers 0 and 1 can be edited,
// layer 2 is shown but inert, and layers 3 and up are hidden.
void EditorBoard::showLayer(int n) {
    for (int z = 0; z < kGridLayers; ++z) {
        for (int y = 0; y < kGridRows; ++y) {
            for (int x = kGridColumns - 1; x >= 0; --x) {
                const std::shared_ptr<Tile>& tile = grid[z][y][x];
                if (!tile) continue;
                if (z <= n) {
                    tile->setEnabled(true);
                    tile->setColor(vorn::Color(0xFFFFFFFFu));
                    tile->setVisible(true);
                } else if (z == n + 1) {
                    tile->setEnabled(false);
                    tile->setColor(vorn::Color(0xA0FFFFFFu));
                    tile->setVisible(true);
                } else {
                    tile->setEnabled(false);
                    tile->setVisible(false);
                }
            }
        }
    }
}

// In mode 3 the bears count toward the tiles to pair, so 35 tiles and 3 bears publish 38 and an
// even count.
void EditorBoard::publishCounts() {
    int n = tileCount();
    if (level && level->mode == 3) n += level->bearsCount;
    vorn::DataSource::get("tilesToPairCount")->set(vorn::Value(n));
    vorn::DataSource::get("oddTilesCount")->set(vorn::Value(n % 2 != 0));
}

// Without a level, or with an odd count worked out as in publishCounts, this refuses and leaves
// the level's places and file untouched. Otherwise the level's places are replaced by those of the
// placed tiles, markers left out. The level then writes its file, which can still refuse.
bool EditorBoard::save() {
    if (!level) return false;
    std::vector<LevelPlace> places;
    for (const auto& tile : tiles) {
        if (dynamic_cast<EditorTile*>(tile.get()) && tile->type >= 0) places.emplace_back(tile->position, 0);
    }
    int n = tileCount();
    if (level->mode == 3) n += level->bearsCount;
    if (n % 2 != 0) return false;
    level->setPlaces(places);
    return level->save();
}

// Markers inside the new tile's footprint (width by height cells on its layer) are removed before
// the tile is added. Then the order is re-sorted and the counts are published again.
void EditorBoard::placeTile(const std::shared_ptr<Tile>& tile) {
    if (!tile) return;
    const TilePosition& p = tile->position;
    for (int x = p.x; x < p.x + static_cast<int>(tile->width); ++x) {
        for (int y = p.y; y < p.y + static_cast<int>(tile->height); ++y) {
            const std::shared_ptr<Tile> there = cellAt(TilePosition(x, y, p.z));
            // A covered marker could still be clicked and would then clear
            // the new tile's cell.
            if (there && there->type < 0) removeTile(there, true);
        }
    }
    addTile(tile);
    sortTiles();
    publishCounts();
}

// Each cell of the cleared footprint that can begin a tile and is left empty gets a marker back,
// so the area can be filled again.
void EditorBoard::clearTile(const std::shared_ptr<Tile>& tile) {
    if (!tile) return;
    removeTile(tile, true);
    const TilePosition& p = tile->position;
    for (int x = p.x; x < p.x + static_cast<int>(tile->width); ++x) {
        for (int y = p.y; y < p.y + static_cast<int>(tile->height); ++y) {
            // A tile's right and lower half may stand where no tile can begin.
            const TilePosition cell(x, y, p.z);
            if (!cell.holdsTile() || cellAt(cell)) continue;
            addTile(createTile(LevelPlace(cell, kNoType)));
        }
    }
    sortTiles();
    publishCounts();
}

void EditorBoard::onLayerChanged() { showLayer(readInteger("layer")); }

// The level takes the new mode before the counts are published, since publishCounts reads the
// level's mode.
void EditorBoard::onModeChanged() {
    if (level) level->setMode(readInteger("mahjongMode"));
    publishCounts();
}

// The level takes the new count first, since publishCounts adds the level's bear count in mode 3.
void EditorBoard::onBearsCountChanged() {
    if (level) level->setBearsCount(readInteger("bearsCount"));
    publishCounts();
}

} // namespace mahjong
