// Popups over popups on the map, with the real scene file: a first-run
// tutorial that comes while the player has the player list open lies over
// the list; it alone answers clicks and keys, and closing it leaves the
// list open and answering. Nothing of the map under a popup answers.
#include "core/DataSource.h"
#include "core/Keys.h"
#include "core/Value.h"
#include "screens/MapScene.h"
#include "widgets/NodeList.h"

#include "ScreensFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vorn::test::ScreensTest;

struct TutorialOverList {
    const char* label;
    const char* state;  // the tutorial's scene state
    const char* popup;  // its node
    const char* closer; // its button that closes it; none: Escape
    bool album;         // the album tutorial (the player holds a part), else the welcome
};

void PrintTo(const TutorialOverList& c, std::ostream* out) { *out << c.label; }

class MapPopups : public ScreensTest, public ::testing::WithParamInterface<TutorialOverList> {};

TEST_P(MapPopups, ATutorialOverThePlayerListClosesAloneAndGivesTheListBack) {
    const TutorialOverList& c = GetParam();
    vorn::User* ann = addPlayer("Ann");
    ann->setValue(vorn::Value(true), "welcomeTutorialShown");
    vorn::User* bob = addPlayer("Bob");
    if (c.album) {
        bob->setValue(vorn::Value(true), "welcomeTutorialShown");
        vorn::Value parts(vorn::Value::ARRAY);
        parts.push_back(vorn::Value("1/a1-perfume-1"));
        bob->setValue(parts, "collectedParts");
    }
    const auto map = show(std::make_shared<MapScene>());
    const auto list = find<vorn::NodeList>("userList");
    const auto users = find("usersPopup");
    const auto tutorial = find(c.popup);
    const auto plate = find("playersButton");
    const auto album = find("albumButton");
    ASSERT_TRUE(list && users && tutorial && plate && album);

    // The player opens the list while the tutorial still waits.
    frames(0.5f);
    click(centreOf(*plate));
    ASSERT_EQ(map->getCurrentState(), "users");
    frames(1.0f);
    ASSERT_EQ(map->getCurrentState(), c.state);
    EXPECT_EQ(map->stateStack(), (std::vector<std::string>{"default", "users"}));
    EXPECT_TRUE(tutorial->isVisible());
    EXPECT_FALSE(users->isEnabled());
    // The list's close button shows above the tutorial, and the album's
    // button beside both: neither answers.
    click(centreOf(*find("usersClose")));
    click(centreOf(*album));
    ASSERT_EQ(run.app.runningScene(), map);
    EXPECT_EQ(map->getCurrentState(), c.state);

    if (c.closer[0]) {
        click(centreOf(*map->findNode(c.closer)));
    } else {
        run.app.keyDown(vorn::KEY_ESCAPE);
    }
    frames(0.5f);
    EXPECT_EQ(map->getCurrentState(), "users");
    EXPECT_FALSE(tutorial->isVisible());
    EXPECT_TRUE(users->isVisible());
    EXPECT_TRUE(users->isEnabled());
    // The list answers again.
    ASSERT_EQ(list->children().size(), 2u);
    click(centreOf(*list->children()[0]));
    EXPECT_EQ(vorn::UserManager::instance()->currentUser(), ann);

    // The next Escape closes the list, and only then the map answers.
    run.app.keyDown(vorn::KEY_ESCAPE);
    frames(0.5f);
    EXPECT_EQ(map->getCurrentState(), "default");
    EXPECT_TRUE(map->stateStack().empty());
    EXPECT_FALSE(users->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Map, MapPopups,
    ::testing::Values(TutorialOverList{"WelcomeClosedByItsButton", "welcome", "welcomePopup", "welcomeOk", false},
                      TutorialOverList{"WelcomeClosedByEscape", "welcome", "welcomePopup", "", false},
                      TutorialOverList{"AlbumTutorialClosedByLater", "albumTutorial", "albumTutorialPopup",
                                       "albumTutorialLater", true}),
    [](const ::testing::TestParamInfo<TutorialOverList>& param) { return std::string(param.param.label); });

// Under the player list alone the map takes no clicks either: the album
// does not open, the sound stays as it was.
using MapPopupDim = ScreensTest;

TEST_F(MapPopupDim, TakesTheClicksThatMissThePopup) {
    vorn::User* ann = addPlayer("Ann");
    ann->setValue(vorn::Value(true), "welcomeTutorialShown");
    const auto map = show(std::make_shared<MapScene>());
    frames(0.8f);
    click(centreOf(*find("playersButton")));
    frames(0.5f);
    ASSERT_EQ(map->getCurrentState(), "users");
    const vorn::Value sound = vorn::DataSource::get("@settings.mute_sound")->value();
    click(centreOf(*find("soundSwitch")));
    click(centreOf(*find("albumButton")));
    ASSERT_EQ(run.app.runningScene(), map);
    EXPECT_EQ(map->getCurrentState(), "users");
    EXPECT_EQ(vorn::DataSource::get("@settings.mute_sound")->value(), sound);

    // Closed, the map answers at once.
    run.app.keyDown(vorn::KEY_ESCAPE);
    click(centreOf(*find("soundSwitch")));
    EXPECT_NE(vorn::DataSource::get("@settings.mute_sound")->value(), sound);
}

} // namespace
