// The artifact collection: ids to places and artifacts, the part table,
// collecting and placing for the selected player, the place achievements,
// the place-complete call and what reaches the player's record.
#include "screens/ArtifactManager.h"

#include "services/AchievementManager.h"
#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "services/User.h"
#include "services/UserManager.h"

#include "services/ServicesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::DataSource;
using vorn::UserManager;
using vorn::Value;

// Place 1 holds two artifacts of two parts, place 2 one artifact of two,
// place 4 one artifact of five.
const char* kTable = R"({
  "1/a1-cup-1": {"x": 30, "y": 60},  "1/a1-cup-2": {"x": 3, "y": 0},
  "1/a2-hat-1": {"x": 0, "y": 0},    "1/a2-hat-2": {"x": 0, "y": 0},
  "2/a1-map-1": {"x": 0, "y": 0},    "2/a1-map-2": {"x": 0, "y": 0},
  "4/a1-mask-1": {"x": 1, "y": 2},   "4/a1-mask-2": {"x": 0, "y": 0}, "4/a1-mask-3": {"x": 0, "y": 0},
  "4/a1-mask-4": {"x": 0, "y": 0},   "4/a1-mask-5": {"x": 0, "y": 0, "note": "ignored"}
})";

// Reads a record array into strings in index order, through each element's toString, so the saved
// "collectedParts" and "placedParts" can be compared with plain vectors.
std::vector<std::string> ids(const Value& list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.size(); ++i) out.push_back(list.at(i).toString());
    return out;
}

// Each test starts with kTable written as the part table under data/artifact_parts.json; the tests
// read ArtifactManager::parts() from it without loading it themselves.
class Artifacts : public vorn::test::ServicesTest {
protected:
    Artifacts() { writeData("data/artifact_parts.json", kTable); }

    // Adds and selects a player named P1 only when none is selected, then runs one frame before
    // handing out the manager. Going through here gives every test a player; the tests that must
    // have none call ArtifactManager::instance() directly instead.
    ArtifactManager* manager() {
        if (UserManager::instance()->currentUser() == nullptr) {
            UserManager::instance()->addUser("P1");
            frame();
        }
        return ArtifactManager::instance();
    }
    // Null until manager() or addUser has made a player.
    static vorn::User* user() { return UserManager::instance()->currentUser(); }
    // The place's name picks the achievement, e.g. "venice" for place 4 as ArtifactIds lists them.
    static float completion(const std::string& place) {
        return vorn::AchievementManager::instance()->achievement(place).completion();
    }
    // Each id goes through manager(), so the first one creates P1. A refused id fails the test
    // with the id in the message and stops the rest of the list.
    void collect(std::initializer_list<const char*> parts) {
        for (const char* id : parts) ASSERT_TRUE(manager()->collectPart(id)) << id;
    }
};

// The place is the leading number of the id, read after any spaces and sign and clamped to int.
// The artifact is the id cut before its second dash, or the whole id when it has fewer than two
// dashes. Worked: "4/a2-mask-3-extra" cuts before "-3", giving "4/a2-mask". In "-2/a-b" the sign
// is the first dash, so the cut gives "-2/a".
TEST(ArtifactIds, PlaceAndArtifactComeFromTheIdAlone) {
    struct Case {
        std::string id;
        int place;
        std::string group;
    };
    const std::vector<Case> cases = {
        {"7/a-b-c", 7, "7/a-b"},
        {"7/a-b", 7, "7/a-b"},
        {"12/x-y", 12, "12/x-y"},
        {"4/a2-mask-3-extra", 4, "4/a2-mask"},
        {"  +3x/a-b", 3, "  +3x/a-b"},
        {"-2/a-b", -2, "-2/a"},
        {"x/a-b", 0, "x/a-b"},
        {"/a-b", 0, "/a-b"},
        {"99999999999999/a-b", 2147483647, "99999999999999/a-b"},
        {"nodash", 0, "nodash"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArtifactManager::placeOfPart(c.id), c.place) << c.id;
        EXPECT_EQ(ArtifactManager::groupOfPart(c.id), c.group) << c.id;
    }
    // Only places 1 to 9 have names; 0, 10 and -1 map to an empty string.
    const std::vector<std::pair<int, std::string>> names = {
        {1, "provence"}, {2, "marseille"}, {3, "cannes"}, {4, "venice"}, {5, "rome"}, {6, "naples"},
        {7, "athens"},   {8, "santorini"}, {9, "crete"},  {0, ""},       {10, ""},    {-1, ""}};
    for (const auto& [place, name] : names) EXPECT_EQ(ArtifactManager::placeName(place), name) << place;
}

// Eleven parts: two each of cup, hat and map, and five of mask. The extra "note" key does not stop
// mask-5 from loading. Table values are divided by three: x 30 and y 60 become 10 and 20, and 1, 2
// become 1/3, 2/3. An unknown id gives (0, 0).
TEST_F(Artifacts, TheTableHoldsEveryPartWithItsPositionInScenePixels) {
    ArtifactManager* m = ArtifactManager::instance();
    EXPECT_EQ(m->parts().size(), 11u);
    const ArtifactManager::PartInfo& cup = m->parts().at("1/a1-cup-1");
    EXPECT_EQ(cup.group, "1/a1-cup");
    EXPECT_EQ(cup.place, 1);
    EXPECT_FLOAT_EQ(cup.x, 10.0f);
    EXPECT_FLOAT_EQ(cup.y, 20.0f);
    EXPECT_EQ(m->partPosition("4/a1-mask-1"), glm::vec2(1.0f / 3.0f, 2.0f / 3.0f));
    EXPECT_EQ(m->partPosition("9/nothing-1"), glm::vec2(0.0f, 0.0f));
}

// A failed read leaves the table empty rather than keeping the previous one: the first case drops
// kTable's 11 parts to 0. In the last case only "1/a-b-1" survives. The others are skipped for a
// string x, an array body, an id with no second dash, a place of 0, or a missing y.
TEST_F(Artifacts, ABrokenTableIsLoggedAndWhatCanBeReadIsKept) {
    ArtifactManager* m = ArtifactManager::instance();
    struct Case {
        const char* text;
        std::size_t parts;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"", 0, "File not found"},
        {"{\"1/a-b\": {\"x\": 1", 0, "Can't open or parse: data/t.json [[json.exception.parse_error.101]"},
        {"[1, 2]", 0, "not an object"},
        {R"({"1/a-b-1": {"x": 1, "y": 2}, "1/a-b-2": {"x": "1", "y": 2}, "1/a-b-3": [1, 2],
             "1/ab": {"x": 1, "y": 1}, "x/a-b": {"x": 1, "y": 1}, "1/a-b-4": {"x": 1}})",
         1, "skipped"},
    };
    for (const Case& c : cases) {
        // An empty text means no file is written and a path that does not exist is read.
        if (*c.text) writeData("data/t.json", c.text);
        vorn::test::LogCapture log;
        m->readPartTable(*c.text ? "data/t.json" : "data/missing.json");
        EXPECT_EQ(m->parts().size(), c.parts) << c.text;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.text << "\n" << log.text();
    }
    EXPECT_TRUE(m->parts().contains("1/a-b-1"));
}

// A value nested past the JSON bound refuses the whole table; one at the
// bound is read, as a part that is not well formed.
TEST_F(Artifacts, ATableNestedPastTheBoundIsRefusedWhole) {
    // One bound decides two outcomes. A value at maxJsonDepth is parsed and then skipped as a
    // malformed part. One level deeper, the parse fails and nothing is kept, not even the
    // well-formed first part.
    ArtifactManager* m = ArtifactManager::instance();
    // The table is the first level of the nesting.
    const auto nested = [](int levels) {
        // The object counts as level one, so levels - 1 bracket pairs reach the given depth. For
        // levels 3 that is "[[]]".
        const auto n = static_cast<std::size_t>(levels - 1);
        return R"({"1/a-b-1": {"x": 1, "y": 2}, "2/a-b-1": )" + std::string(n, '[') + std::string(n, ']') + "}";
    };
    struct Case {
        int levels;
        std::size_t parts;
        const char* logged;
    };
    for (const Case c : {Case{vorn::maxJsonDepth, 1, "part \"2/a-b-1\" of data/t.json skipped"},
                         Case{vorn::maxJsonDepth + 1, 0, "Can't open or parse: data/t.json [values nested too deep]"},
                         Case{100000, 0, "Can't open or parse: data/t.json [values nested too deep]"}}) {
        SCOPED_TRACE(c.levels);
        writeData("data/t.json", nested(c.levels));
        vorn::test::LogCapture log;
        m->readPartTable("data/t.json");
        EXPECT_EQ(m->parts().size(), c.parts);
        // The message must appear exactly once, even for 100000 levels.
        EXPECT_EQ(log.count(c.logged), 1) << log.text().substr(0, 500);
    }
}

// The sets keep ids sorted, which is why the record lists the map before the mask whatever the
// order of collecting. A repeat collect is accepted without adding anything. A placed part moves
// out of the collected set and cannot be collected again.
TEST_F(Artifacts, CollectingKeepsIdsInOrderAndNeverTakesBackAPlacedPart) {
    collect({"4/a1-mask-3", "1/a1-cup-2", "2/a1-map-1"});
    EXPECT_TRUE(manager()->hasUnsavedChanges());
    // Already collected: accepted, nothing new.
    EXPECT_TRUE(manager()->collectPart("2/a1-map-1"));
    EXPECT_EQ(manager()->collectedParts().size(), 3u);

    ASSERT_TRUE(manager()->placePart("1/a1-cup-2"));
    EXPECT_FALSE(manager()->collectPart("1/a1-cup-2"));
    EXPECT_FALSE(manager()->isCollected("1/a1-cup-2"));
    EXPECT_TRUE(manager()->isPlaced("1/a1-cup-2"));

    manager()->saveIfChanged();
    EXPECT_FALSE(manager()->hasUnsavedChanges());
    EXPECT_EQ(ids(user()->getValue("collectedParts")), (std::vector<std::string>{"2/a1-map-1", "4/a1-mask-3"}));
    EXPECT_EQ(ids(user()->getValue("placedParts")), (std::vector<std::string>{"1/a1-cup-2"}));
}

// The ghost id is accepted by collectPart though absent from the table, yet it cannot be placed.
// No refused placement raises the unsaved flag.
TEST_F(Artifacts, PlacingRefusesWhatIsUnknownUncollectedOrAlreadyPlaced) {
    collect({"1/a1-cup-1", "9/a1-ghost-1"});
    ASSERT_TRUE(manager()->placePart("1/a1-cup-1"));
    // A placement waits for the next save like a find does.
    EXPECT_TRUE(manager()->hasUnsavedChanges());
    manager()->saveIfChanged();
    EXPECT_EQ(ids(user()->getValue("placedParts")), (std::vector<std::string>{"1/a1-cup-1"}));
    for (const char* id : {"9/a1-ghost-1", "1/a1-cup-2", "1/a1-cup-1", ""}) {
        EXPECT_FALSE(manager()->placePart(id)) << id;
        EXPECT_FALSE(manager()->hasUnsavedChanges()) << id;
    }
    EXPECT_EQ(manager()->placedParts(), (std::set<std::string>{"1/a1-cup-1"}));
    EXPECT_EQ(manager()->collectedParts(), (std::set<std::string>{"9/a1-ghost-1"}));
}

// The completion callback runs inside the placePart that finishes the place. ArtifactPlacedEvent
// reaches listeners only on the next frame, in placement order, so "complete" comes before the
// last three "placed" entries. Two of five parts give 40 on the achievement and 0.4 from
// placeProgress.
TEST_F(Artifacts, PlacingSetsThePlaceShareAndTheLastPartCompletesThePlaceBeforeTheEventArrives) {
    collect({"4/a1-mask-1", "4/a1-mask-2", "4/a1-mask-3", "4/a1-mask-4", "4/a1-mask-5"});
    std::vector<std::string> log;
    manager()->setPlaceCompleteCallback([&log](int place, const std::string& name) {
        log.push_back("complete " + std::to_string(place) + " " + name);
    });
    vorn::EventDispatcher::instance()->addListener(
        manager(), typeid(ArtifactManager::ArtifactPlacedEvent), [&log](vorn::Event* e) {
            log.push_back("placed " + static_cast<ArtifactManager::ArtifactPlacedEvent*>(e)->partId());
        });

    ASSERT_TRUE(manager()->placePart("4/a1-mask-2"));
    ASSERT_TRUE(manager()->placePart("4/a1-mask-4"));
    EXPECT_FLOAT_EQ(completion("venice"), 40.0f);
    EXPECT_FLOAT_EQ(manager()->placeProgress(4), 0.4f);
    EXPECT_FALSE(manager()->isPlaceComplete(4));
    EXPECT_FALSE(manager()->isGroupPlaced("4/a1-mask"));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"placed 4/a1-mask-2", "placed 4/a1-mask-4"}));

    log.clear();
    for (const char* id : {"4/a1-mask-1", "4/a1-mask-3", "4/a1-mask-5"}) ASSERT_TRUE(manager()->placePart(id));
    EXPECT_EQ(log, (std::vector<std::string>{"complete 4 venice"}));
    EXPECT_FLOAT_EQ(completion("venice"), 100.0f);
    EXPECT_TRUE(manager()->isGroupPlaced("4/a1-mask"));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"complete 4 venice", "placed 4/a1-mask-1", "placed 4/a1-mask-3",
                                             "placed 4/a1-mask-5"}));
    // No achievement of any other place moved.
    EXPECT_FLOAT_EQ(completion("provence"), 0.0f);
}

// Place 3 has no parts, so its progress is 0/0, NaN, and it counts as complete.
TEST_F(Artifacts, TheFirstIncompletePlaceIsWhereTheAlbumOpens) {
    EXPECT_EQ(manager()->firstIncompletePlace(), 1);
    EXPECT_TRUE(std::isnan(manager()->placeProgress(3)));
    EXPECT_TRUE(manager()->isPlaceComplete(3));
    collect({"1/a1-cup-1", "1/a1-cup-2", "1/a2-hat-1", "1/a2-hat-2", "2/a1-map-1", "2/a1-map-2"});
    // The loop walks a copy, because placePart removes each id from the collected set it would
    // otherwise be iterating.
    for (const std::string& id : std::set<std::string>(manager()->collectedParts())) manager()->placePart(id);
    // Place 3 has no parts, so it counts as complete.
    EXPECT_EQ(manager()->firstIncompletePlace(), 4);
    collect({"4/a1-mask-1", "4/a1-mask-2", "4/a1-mask-3", "4/a1-mask-4", "4/a1-mask-5"});
    for (const std::string& id : std::set<std::string>(manager()->collectedParts())) manager()->placePart(id);
    // With every part placed, it stays on 4, the last place that has parts.
    EXPECT_EQ(manager()->firstIncompletePlace(), 4);

    // With no table it answers 0. With parts in places 3 and 2000000000 and nothing placed, it
    // answers 3.
    manager()->readPartTable("data/none.json");
    EXPECT_EQ(manager()->firstIncompletePlace(), 0);
    writeData("data/far.json", R"({"3/a-b-1": {"x": 0, "y": 0}, "2000000000/a-b-1": {"x": 0, "y": 0}})");
    manager()->readPartTable("data/far.json");
    EXPECT_EQ(manager()->firstIncompletePlace(), 3);
}

// publishCounts reloads both sets from the record, so the unsaved mask collect is lost. The count
// comes back as a 64-bit integer, and "collectedPartsAvailable" is false once the count is 0.
TEST_F(Artifacts, PublishingCountsReadsTheRecordAgainAndDropsWhatWasNotSaved) {
    collect({"1/a1-cup-1", "2/a1-map-1"});
    manager()->saveIfChanged();
    collect({"4/a1-mask-1"});
    manager()->publishCounts();
    EXPECT_EQ(DataSource::get("collectedPartsCount")->value(), Value(2LL));
    EXPECT_EQ(DataSource::get("collectedPartsAvailable")->value(), Value(true));
    EXPECT_FALSE(manager()->isCollected("4/a1-mask-1"));

    ASSERT_TRUE(manager()->placePart("1/a1-cup-1"));
    ASSERT_TRUE(manager()->placePart("2/a1-map-1"));
    manager()->saveIfChanged();
    manager()->publishCounts();
    EXPECT_EQ(DataSource::get("collectedPartsCount")->value(), Value(0LL));
    EXPECT_EQ(DataSource::get("collectedPartsAvailable")->value(), Value(false));
}

// unplaceAll moves placed parts back to collected in memory only. The record still holds two
// placed parts, and publishCounts restores them.
TEST_F(Artifacts, UnplacingEverythingWaitsForTheNextSave) {
    collect({"1/a1-cup-1", "1/a1-cup-2"});
    manager()->placePart("1/a1-cup-1");
    manager()->placePart("1/a1-cup-2");
    manager()->saveIfChanged();
    manager()->unplaceAll();
    EXPECT_TRUE(manager()->placedParts().empty());
    EXPECT_EQ(manager()->collectedParts().size(), 2u);
    EXPECT_EQ(ids(user()->getValue("placedParts")).size(), 2u);
    manager()->publishCounts();
    EXPECT_EQ(manager()->placedParts().size(), 2u);
}

// addUser selects the new player, and the sets follow the selection. Going back to the first
// player brings back only what was saved, so the unsaved cup-2 is gone.
TEST_F(Artifacts, TheSetsFollowTheSelectedPlayerAndNeverLeakIntoAnother) {
    collect({"1/a1-cup-1"});
    manager()->saveIfChanged();
    collect({"1/a1-cup-2"});
    vorn::User* first = user();
    vorn::User* second = UserManager::instance()->addUser("P2");
    ASSERT_EQ(user(), second);
    // The second player holds nothing, however the sets stood.
    EXPECT_TRUE(manager()->collectedParts().empty());
    manager()->save();
    EXPECT_EQ(second->getValue("collectedParts").size(), 0u);
    UserManager::instance()->selectUser(first);
    EXPECT_EQ(manager()->collectedParts(), (std::set<std::string>{"1/a1-cup-1"}));
}

// The dictionary entry is logged and skipped. An id listed in both arrays counts only as placed.
TEST_F(Artifacts, ARecordWithStrayEntriesIsReadForWhatItHolds) {
    manager();
    Value collected(Value::ARRAY);
    collected.push_back(Value("2/a1-map-1"));
    collected.push_back(Value(Value::DICT));
    collected.push_back(Value("1/a1-cup-1"));
    user()->setValue(collected, "collectedParts");
    Value placed(Value::ARRAY);
    placed.push_back(Value("1/a1-cup-1"));
    user()->setValue(placed, "placedParts");
    vorn::test::LogCapture log;
    manager()->publishCounts();
    EXPECT_NE(log.text().find("not a part id"), std::string::npos);
    // Listed as both: it was placed.
    EXPECT_EQ(manager()->collectedParts(), (std::set<std::string>{"2/a1-map-1"}));
    EXPECT_EQ(manager()->placedParts(), (std::set<std::string>{"1/a1-cup-1"}));
}

// Without a selected player, collectPart refuses and the count reads 0; a player added later can
// collect.
TEST_F(Artifacts, WithoutAPlayerNothingIsCollected) {
    ArtifactManager* m = ArtifactManager::instance();
    EXPECT_FALSE(m->collectPart("1/a1-cup-1"));
    m->publishCounts();
    EXPECT_EQ(DataSource::get("collectedPartsCount")->value(), Value(0LL));
    UserManager::instance()->addUser("Late");
    EXPECT_TRUE(m->collectPart("1/a1-cup-1"));
}

} // namespace
