// The win hands over the level's artifact parts: each new part gets a node
// arriving in its turn, every part is collected, and the caption counts them.
#include "GameFixture.h"

#include "screens/ArtifactHandover.h"
#include "screens/ArtifactManager.h"
#include "screens/ArtifactPartNode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using screens::test::GameFixture;
using vorn::test::LogCapture;

// A collection of the test's own: parts it already holds, and a record of
// what the win asked of it.
class Collection : public ArtifactHandover {
public:
    // A part counts as collected only when the test put it in held beforehand or a collectPart
    // call added it; placed is a separate set that this method never reads.
    bool isCollected(const std::string& id) override { return held.contains(id); }
    bool isPlaced(const std::string& id) override { return placed.contains(id); }
    // Every call is recorded in order, repeats included, and the result is true only for an id not
    // yet held, because set::insert reports false as its second member on a duplicate.
    bool collectPart(const std::string& id) override {
        collected.push_back(id);
        return held.insert(id).second;
    }
    // Only counts calls, so the tests can expect one save when the win collected parts and none
    // when it collected nothing.
    void saveIfChanged() override { ++saves; }
    // Each node is named by its id so that findChild can reach it in the list, and it starts in
    // "pre_win" at scale 0 and reaches "win" at scale 1 by the one transition, which lets a test
    // follow its arrival by state and by scale.
    std::shared_ptr<vorn::Node> makePartNode(const std::string& id) override {
        auto node = std::make_shared<vorn::Node>();
        node->setName(id);
        node->setSize({120.0f, 120.0f});
        vorn::Node::State pre;
        pre.name = "pre_win";
        pre.hasScale = true;
        pre.scale = {0.0f, 0.0f};
        vorn::Node::State arrived;
        arrived.name = "win";
        arrived.hasScale = true;
        arrived.scale = {1.0f, 1.0f};
        node->addState(pre);
        node->addState(arrived);
        node->addTransition("pre_win", "win", {0.3f, 0.0f});
        return node;
    }

    std::set<std::string> held;
    std::set<std::string> placed;
    std::vector<std::string> collected;
    int saves = 0;
};

class WinArtifacts : public GameFixture {
protected:
    // The fixture's member is handed over for the test's life and withdrawn on destruction, so no
    // later test is left holding a pointer to this destroyed collection.
    WinArtifacts() { ArtifactHandover::use(&collection); }
    ~WinArtifacts() override { ArtifactHandover::use(nullptr); }

    void openWithParts() {
        // Level "2" with three parts, so the tests below can mark some of them as held or placed
        // beforehand.
        useLevels(entry("2", "data/levels/002.plist", 180, "\"p/a\", \"p/b\", \"p/c\""));
        open("2");
    }
    std::shared_ptr<vorn::Node> list() const { return game->findNode("winArtifactsNodelist"); }
    // The caption is read as the name of the first visible child of "scrollsVC", one child for
    // each count; "none" means that no child is visible.
    std::string shownCaption() const {
        for (const auto& child : game->findNode("scrollsVC")->children()) {
            if (child->isVisible()) return child->getName();
        }
        return "none";
    }

    Collection collection;
};

// With p/b held, only p/a and p/c are new. They arrive in turn: at 2.6 s a is in "win" while c
// still waits, and c is in "win" by 2.75 s. The caption reads "3", so the held part is counted
// with the two new ones.
TEST_F(WinArtifacts, EveryNewPartIsCollectedAndArrivesInItsTurn) {
    collection.held.insert("p/b");
    openWithParts();
    game->win();
    // Each part is collected, also after the first new one.
    EXPECT_EQ(collection.collected, (std::vector<std::string>{"p/a", "p/c"}));
    EXPECT_EQ(collection.saves, 1);
    EXPECT_EQ(list()->getSize().x, 360.0f);
    ASSERT_EQ(list()->children().size(), 2u);
    const auto a = list()->findChild("p/a", false);
    const auto c = list()->findChild("p/c", false);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->getState(), "pre_win");
    EXPECT_EQ(a->getScale().x, 0.0f);
    step(2.6f);
    EXPECT_EQ(a->getState(), "win");
    EXPECT_EQ(c->getState(), "pre_win");
    step(0.15f);
    EXPECT_EQ(c->getState(), "win");
    step(0.5f);
    EXPECT_EQ(c->getScale().x, 1.0f);
    EXPECT_EQ(shownCaption(), "3");
}

// p/b is only placed, not held, yet it still gets no node and no collectPart call, so a placed
// part counts as already owned: nothing is collected or saved, and the caption is "0".
TEST_F(WinArtifacts, PartsAlreadyHeldGiveNoNodeAndTheEmptyCaption) {
    collection.held = {"p/a", "p/c"};
    collection.placed = {"p/b"};
    openWithParts();
    game->win();
    EXPECT_TRUE(collection.collected.empty());
    EXPECT_EQ(collection.saves, 0);
    EXPECT_TRUE(list()->children().empty());
    EXPECT_EQ(shownCaption(), "0");
}

// The win logs each missing node exactly once and still collects all three parts, saves once and
// reaches "win".
TEST_F(WinArtifacts, WithoutTheListOrTheCaptionThePartsAreStillCollected) {
    openWithParts();
    for (const char* name : {"winArtifactsNodelist", "scrollsVC"}) {
        const auto node = game->findNode(name);
        node->parent()->removeChild(node.get());
    }
    LogCapture log;
    game->win();
    EXPECT_EQ(log.count("no node \"winArtifactsNodelist\""), 1);
    EXPECT_EQ(log.count("no node \"scrollsVC\""), 1);
    EXPECT_EQ(collection.collected.size(), 3u);
    EXPECT_EQ(collection.saves, 1);
    EXPECT_EQ(game->getCurrentState(), "win");
}

TEST_F(WinArtifacts, ThePlayersCollectionKeepsTheWonPartsInTheirRecord) {
    // With no handover set, the win uses the player's own collection: the nodes are
    // ArtifactPartNode, and the parts go into the player's "collectedParts" record in the level's
    // order.
    ArtifactHandover::use(nullptr);
    ArtifactManager::instance()->publishCounts();
    useLevels(entry("2", "data/levels/002.plist", 180, "\"1/a1-perfume-1\", \"1/a1-perfume-2\""));
    open("2");
    game->win();
    ASSERT_EQ(list()->children().size(), 2u);
    EXPECT_NE(dynamic_cast<ArtifactPartNode*>(list()->children().front().get()), nullptr);
    EXPECT_EQ(shownCaption(), "2");
    const vorn::Value& record = player->getValue("collectedParts");
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record.at(0).toString(), "1/a1-perfume-1");
    EXPECT_EQ(record.at(1).toString(), "1/a1-perfume-2");

    // Won again: nothing new, nothing shown.
    open("2");
    game->win();
    EXPECT_TRUE(list()->children().empty());
    EXPECT_EQ(shownCaption(), "0");
}

// "Play again" on the same screen, then a second win: the part handed over
// the first time is held now, so the popup says that there is none, and no
// picture of it stands over that caption.
TEST_F(WinArtifacts, AReplayWonAgainShowsNoPartOfTheWinBefore) {
    ArtifactHandover::use(nullptr);
    ArtifactManager::instance()->publishCounts();
    // Level "6" brings its own part list from the level data and gives one new part on its first
    // win.
    open("6");
    game->win();
    step(4.0f);
    ASSERT_EQ(list()->children().size(), 1u);
    EXPECT_EQ(shownCaption(), "1");
    EXPECT_EQ(game->getCurrentState(), "win");

    const std::shared_ptr<vorn::Node> replay = game->findNode("winReplay");
    ASSERT_TRUE(replay);
    // The button is pressed and released at its world centre, as a player's click would be; a
    // second later the game is no longer won.
    const glm::vec3 at = replay->getWorldCenter();
    game->mouseDown({at.x, at.y}, vorn::BUTTON_LEFT);
    game->mouseUp({at.x, at.y}, vorn::BUTTON_LEFT);
    step(1.0f);
    ASSERT_FALSE(game->isWon());
    EXPECT_NE(game->getCurrentState(), "win");

    // The second win on the same screen finds that part held, so the list stays empty and the
    // caption reads "0".
    game->win();
    step(4.0f);
    EXPECT_EQ(game->getCurrentState(), "win");
    EXPECT_TRUE(list()->children().empty());
    EXPECT_EQ(shownCaption(), "0");
}

} // namespace
