// The board's rules on the CPU: a first deal of the 144-place turtle with
// its place priorities, the place priority itself on a layout whose rows
// zig-zag, where counting every path by plain recursion explodes, and the
// move search on a full board.

#include "BenchMain.h"
#include "core/ResourceManager.h"
#include "mahjong/Board.h"
#include "mahjong/Deal.h"
#include "mahjong/Deck.h"
#include "mahjong/Level.h"
#include "mahjong/Tile.h"
#include "scene/ActionManager.h"
#include "tests/mahjong/Layouts.h"
#include "tests/mahjong/PlainPriority.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace mahjong;

void BM_DealTurtle(benchmark::State& state) {
    const std::vector<LevelPlace> layout = test::turtle();
    std::vector<TilePosition> positions;
    for (const LevelPlace& p : layout) positions.push_back(p.position);
    unsigned seed = 0;
    for (auto _ : state) {
        std::mt19937 random(seed++);
        Deck deck;
        const std::vector<int> types = deck.prepareTypes(144, random);
        DealDeck cards;
        cards.cards.reserve(types.size());
        for (std::size_t i = 0; i < types.size(); ++i) cards.cards.push_back({types[i], static_cast<int>(i)});
        DealSettings settings;
        settings.plainPlaceCount = 144;
        DealResult result = dealTiles(positions, cards, settings, random);
        benchmark::DoNotOptimize(result);
        if (result.steps.size() != positions.size()) {
            vorn::bench::fail(state, "the deal left places empty");
            break;
        }
    }
}
BENCHMARK(BM_DealTurtle)->Unit(benchmark::kMicrosecond);

// Nine columns of places, every other one shifted down half a tile, so each
// place touches two on each side and the paths double at every column.
std::vector<std::shared_ptr<DealPlace>> zigZag(int columns) {
    std::vector<std::shared_ptr<DealPlace>> places;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < 9; ++j) places.push_back(std::make_shared<DealPlace>(TilePosition(2 * i, 2 * j + (i % 2), 0)));
    }
    linkPlaces(places);
    return places;
}

void BM_PriorityMemoised(benchmark::State& state) {
    const auto places = zigZag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        linkPlaces(places);
        float sum = 0;
        for (const auto& p : places) sum += p->priority();
        benchmark::DoNotOptimize(sum);
        if (!(sum > 0.0f)) {
            vorn::bench::fail(state, "no place has a priority");
            break;
        }
    }
}
BENCHMARK(BM_PriorityMemoised)->Arg(10)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_PriorityPlainRecursion(benchmark::State& state) {
    const auto places = zigZag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        float sum = 0;
        for (const auto& p : places) sum += test::plainPriority(*p);
        benchmark::DoNotOptimize(sum);
        if (!(sum > 0.0f)) {
            vorn::bench::fail(state, "no place has a priority");
            break;
        }
    }
}
BENCHMARK(BM_PriorityPlainRecursion)->Arg(10)->Arg(16)->Unit(benchmark::kMicrosecond);

// The search the board runs after every pair and for the hint, on a fully
// dealt turtle of sprite tiles.
void BM_FindMovesFullBoard(benchmark::State& state) {
    vorn::ResourceManager::instance()->addSearchPath("tests/mahjong/fixtures");
    auto level = std::make_shared<Level>();
    level->places = test::turtle();
    auto board = std::make_shared<Board>(level);
    board->randomEngine.seed(4);
    auto deck = std::make_shared<Deck>();
    deck->prepare(144, board->randomEngine);
    std::vector<std::shared_ptr<Board::Place>> places;
    for (const LevelPlace& p : level->places) places.push_back(std::make_shared<Board::Place>(p.position));
    board->arrangeDeck(places, deck, true);
    // The deal sends every tile on its way, and the search leaves out tiles
    // in flight: they land first, in stepped time.
    const auto inFlight = [&board] {
        return std::any_of(board->tiles.begin(), board->tiles.end(),
                           [&board](const auto& tile) { return board->isInFlight(tile); });
    };
    for (int frame = 0; frame < 60 * 60 && inFlight(); ++frame) vorn::ActionManager::instance()->update(1.0f / 60.0f);
    if (board->tiles.size() != level->places.size() || inFlight()) {
        vorn::bench::fail(state, "the deal did not land every tile");
        return;
    }
    std::size_t moves = 0;
    for (auto _ : state) {
        auto found = board->findMoves();
        moves = found.size();
        benchmark::DoNotOptimize(found);
        if (moves == 0) {
            vorn::bench::fail(state, "the full board has no move");
            break;
        }
    }
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_FindMovesFullBoard)->Unit(benchmark::kMicrosecond);

} // namespace

VORN_BENCHMARK_MAIN();
