/*
 * Makes editor tiles act on clicks, through the EditorBoard that holds them. A left click on a
 * cell places a tile of the type held in the "tileType" data source. It does so only when the cell
 * can begin a tile, the new tile's footprint is free and, above layer 0, a real tile lies beneath.
 * Any other button clears the clicked tile, and any click that hits is consumed even when nothing
 * changes.
 */
#include "mahjong/EditorTile.h"

#include "core/DataSource.h"
#include "core/Log.h"
#include "mahjong/EditorBoard.h"

#include <cstdint>
#include <optional>

namespace mahjong {

namespace {

// A value that is not a number is logged and gives type 0.
int tileTypeToPlace() {
    const std::optional<std::int32_t> type = vorn::DataSource::get("tileType")->value().tryAs<std::int32_t>();
    if (!type) vorn::log("tileType is not a number");
    return type.value_or(0);
}

} // namespace

EditorTile::EditorTile(int tileType) : Tile(tileType) {}

// A marker covers one cell at half a tile image's size, so each cell of the grid has its own
// target for clicks.
EditorTile::EditorTile() : Tile(kNoType) {
    width = 1;
    height = 1;
    setSize({kTileImageWidth * 0.5f, kTileImageHeight * 0.5f});
}

EditorTile::~EditorTile() = default;

std::shared_ptr<EditorBoard> EditorTile::editorBoard() { return std::dynamic_pointer_cast<EditorBoard>(board()); }

bool EditorTile::mouseDown(const glm::vec2& point, vorn::eButtonName button) {
    glm::vec4 local;
    if (!hitTest(point, local)) return false;
    const std::shared_ptr<EditorBoard> owner = editorBoard();
    if (!owner) return true;
    const TilePosition p = position;
    if (button == vorn::BUTTON_LEFT) {
        if (!p.holdsTile()) return true;
        auto tile = std::make_shared<EditorTile>(tileTypeToPlace());
        tile->setGridPosition(p, true);
        if (!owner->isFootprintFree(tile)) return true;
        // Above layer 0, one non-marker tile among the four cells beneath is enough. A tile at (4,
        // 6, 1) stands if any cell from (4, 6, 0) to (5, 7, 0) holds one.
        if (p.z > 0) {
            bool supported = false;
            for (int x = p.x; x < p.x + 2; ++x) {
                for (int y = p.y; y < p.y + 2; ++y) {
                    const std::shared_ptr<Tile> below = owner->cellAt(TilePosition(x, y, p.z - 1));
                    supported = supported || (below && below->type >= 0);
                }
            }
            if (!supported) return true;
        }
        owner->placeTile(tile);
        return true;
    }
    owner->clearTile(std::static_pointer_cast<Tile>(shared_from_this()));
    return true;
}

} // namespace mahjong
