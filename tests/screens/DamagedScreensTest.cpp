// Every screen's scene file damaged in turn (emptied, cut in half, a byte of
// its root element flipped, its times made "nan"): the game reaches a
// screen the player can use, or, where the screen is one the game cannot
// go on without (the map, the game screen), ends with status 1 and says
// why. None of them may leave a screen that nothing ever ends.
#include "core/Config.h"
#include "core/ResourceManager.h"
#include "scene/Node.h"
#include "screens/AlbumScene.h"
#include "screens/EditorScene.h"
#include "screens/GameScene.h"
#include "screens/LevelList.h"
#include "screens/LoadScene.h"
#include "screens/MapScene.h"
#include "screens/SplashScene.h"
#include "widgets/TextInput.h"

#include "ScreensFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace {

using vorn::test::ScreensTest;

enum class Damage { Empty, CutInHalf, RootByteFlipped, TimesNotNumbers };

const char* damageName(Damage damage) {
    switch (damage) {
    case Damage::Empty: return "Empty";
    case Damage::CutInHalf: return "CutInHalf";
    case Damage::RootByteFlipped: return "RootByteFlipped";
    case Damage::TimesNotNumbers: return "TimesNotNumbers";
    }
    return "";
}

std::string damaged(const std::string& text, Damage damage) {
    switch (damage) {
    case Damage::Empty: return "";
    case Damage::CutInHalf: return text.substr(0, text.size() / 2);
    case Damage::RootByteFlipped: {
        // The first letter of the root element's name: its end tag no longer
        // matches, and nothing of the file is read.
        std::string out = text;
        std::size_t at = 0;
        while ((at = out.find('<', at)) != std::string::npos && (out.compare(at, 4, "<!--") == 0 || out[at + 1] == '?')) {
            ++at;
        }
        if (at != std::string::npos) out[at + 1] = static_cast<char>(out[at + 1] ^ 0xFF);
        return out;
    }
    case Damage::TimesNotNumbers: {
        static const std::regex times(R"re(\b(time|delay|d|in_len|show_len|out_len)="[^"]*")re");
        return std::regex_replace(text, times, "$1=\"nan\"");
    }
    }
    return text;
}

// Which screen the file belongs to, how the test opens it, and what counts
// as usable on it.
enum class Screen { Splash, Loading, Map, Game, Album, Editor };

struct ScreenFile {
    Screen screen;
    const char* file;
    // The game cannot go on without it: an unreadable file ends the run.
    bool essential;
};

const ScreenFile kScreens[] = {
    {Screen::Splash, "data/scenes/splash.sg.xml", false}, {Screen::Loading, "data/scenes/logo.sg.xml", false},
    {Screen::Map, "data/scenes/map.sg.xml", true},        {Screen::Game, "data/scenes/game.sg.xml", true},
    {Screen::Album, "data/scenes/album.sg.xml", false},   {Screen::Editor, "data/scenes/editor.sg.xml", false},
};

using Param = std::tuple<ScreenFile, Damage>;

class DamagedScreens : public ScreensTest, public ::testing::WithParamInterface<Param> {
protected:
    DamagedScreens() {
        vorn::Config::instance()->load();
        // The preload list is loaded at once, in the frame the screen starts.
        LoadScene::setWorkerStarterForTesting([](std::function<void()> job) { job(); });
    }
    ~DamagedScreens() override { LoadScene::setWorkerStarterForTesting(nullptr); }

    // The file as damaged, in a data tree searched before the real one.
    void damage(const std::string& file, Damage how) {
        const std::string original = vorn::test::readBytes(file);
        ASSERT_FALSE(original.empty()) << file;
        std::filesystem::create_directories((tree.path() / file).parent_path());
        vorn::test::writeBytes(tree.file(file), damaged(original, how));
        vorn::ResourceManager::instance()->addSearchPath(tree.path().string());
    }

    void open(Screen screen) {
        const std::shared_ptr<Level> level = LevelList::instance()->find("2");
        ASSERT_TRUE(level);
        switch (screen) {
        case Screen::Splash: show(std::make_shared<SplashScene>()); break;
        case Screen::Loading: show(std::make_shared<LoadScene>()); break;
        case Screen::Map: show(std::make_shared<MapScene>()); break;
        case Screen::Game: show(std::make_shared<GameScene>(level)); break;
        case Screen::Album: show(std::make_shared<AlbumScene>()); break;
        case Screen::Editor: show(std::make_shared<EditorScene>(level)); break;
        }
    }

    template <typename S>
    std::shared_ptr<S> running() const {
        return std::dynamic_pointer_cast<S>(run.app.runningScene());
    }

    // The screen the player has before them, when it is one they can use:
    // its name, else "".
    std::string usableScreen() const {
        if (const auto map = running<MapScene>()) return map->findNode("playButton") ? "map" : "";
        if (const auto game = running<GameScene>()) return game->board ? "game" : "";
        if (const auto album = running<AlbumScene>()) return album->findNode("partsNodelist") ? "album" : "";
        if (const auto editor = running<EditorScene>()) return editor->board ? "editor" : "";
        if (const auto loading = running<LoadScene>()) {
            // A new player's popup, with the field that takes the name.
            const auto input = loading->findNode("new_user_text_input");
            return input && loading->getCurrentState() == "new_user" && loading->focus() == input ? "new player"
                                                                                                   : "";
        }
        return "";
    }

    vorn::test::TempDir tree;
};

TEST_P(DamagedScreens, LeaveAUsableScreenOrEndSayingWhy) {
    const auto& [screen, how] = GetParam();
    // The loading screen meets a new player, who must be asked for a
    // name; every other screen has one to show.
    if (screen.screen != Screen::Loading) {
        ASSERT_TRUE(addPlayer("Ann"));
    }
    damage(screen.file, how);
    vorn::test::LogCapture log;
    open(screen.screen);
    // Long enough for every show and transition of the game's files, at
    // the lengths a file falls back to.
    for (int i = 0; i < 10 * 60 && !run.app.isQuitRequested(); ++i) run.step(1.0f / 60.0f);

    const bool unreadable = how != Damage::TimesNotNumbers;
    if (screen.essential && unreadable) {
        EXPECT_TRUE(run.app.isQuitRequested()) << log.text();
        EXPECT_EQ(run.app.exitStatus(), 1);
        EXPECT_EQ(log.count("Error: data/scenes/"), 1) << log.text();
        EXPECT_EQ(log.count("the game cannot run without it"), 1) << log.text();
        return;
    }
    EXPECT_FALSE(run.app.isQuitRequested()) << log.text();
    EXPECT_EQ(run.app.exitStatus(), 0);
    EXPECT_NE(usableScreen(), "") << log.text();
    // Said once, by the screen that went on.
    if (unreadable && screen.screen != Screen::Loading) {
        EXPECT_EQ(log.count(std::string(screen.file) + ": "), 1) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, DamagedScreens,
    ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Values(Damage::Empty, Damage::CutInHalf,
                                                                       Damage::RootByteFlipped,
                                                                       Damage::TimesNotNumbers)),
    [](const ::testing::TestParamInfo<Param>& param) {
        const std::string file = std::get<0>(param.param).file;
        std::string name = file.substr(file.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        return name + "_" + damageName(std::get<1>(param.param));
    });

// The splash's file read well, but its end failing: a script at the show's
// end that does not go on, or no show at all. The splash goes on by itself,
// and says so once; with the file as it is, its own script goes on and
// nothing is said.
struct SplashEnd {
    const char* label;
    const char* from;
    const char* to;
    const char* logged;
};

class SplashEnds : public ScreensTest, public ::testing::WithParamInterface<SplashEnd> {};

TEST_P(SplashEnds, StillLeadToTheLoadingScreen) {
    const SplashEnd& c = GetParam();
    const std::string file = "data/scenes/splash.sg.xml";
    std::string text = vorn::test::readBytes(file);
    const std::string from = c.from;
    ASSERT_NE(text.find(from), std::string::npos) << from;
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + 1)) {
        text.replace(at, from.size(), c.to);
    }
    vorn::test::TempDir tree;
    std::filesystem::create_directories(tree.path() / "data/scenes");
    vorn::test::writeBytes(tree.file(file), text);
    vorn::ResourceManager::instance()->addSearchPath(tree.path().string());
    vorn::test::LogCapture log;
    show(std::make_shared<SplashScene>());
    for (int i = 0; i < 5 * 60 && !std::dynamic_pointer_cast<LoadScene>(run.app.runningScene()); ++i) {
        run.step(1.0f / 60.0f);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadScene>(run.app.runningScene())) << log.text();
    EXPECT_EQ(log.count(file + ": "), c.logged[0] ? 1 : 0) << log.text();
    if (c.logged[0]) {
        EXPECT_EQ(log.count(c.logged), 1) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splash, SplashEnds,
    ::testing::Values(SplashEnd{"AsItIs", "", "", ""},
                      SplashEnd{"AMisspeltCommand", "\"startPreload()\"", "\"startPreloda()\"",
                                "the splash's show ended without going on"},
                      SplashEnd{"AnArgumentTheCommandDoesNotTake", "\"startPreload()\"", "\"startPreload('now')\"",
                                "the splash's show ended without going on"},
                      SplashEnd{"NoScript", "on_finish=\"startPreload()\"", "",
                                "the splash's show ended without going on"},
                      SplashEnd{"NoSlideshow", "slideshow", "container", "no slideshow ends the splash"}),
    [](const ::testing::TestParamInfo<SplashEnd>& param) { return std::string(param.param.label); });

// A new player whose loading screen cannot be read: no popup could take a
// name, so the player gets the one it would have suggested.
using NewPlayer = ScreensTest;

TEST_F(NewPlayer, AnUnreadableLoadingScreenGivesTheSuggestedName) {
    vorn::test::TempDir tree;
    std::filesystem::create_directories(tree.path() / "data/scenes");
    vorn::test::writeBytes(tree.file("data/scenes/logo.sg.xml"), "");
    vorn::ResourceManager::instance()->addSearchPath(tree.path().string());
    LoadScene::setWorkerStarterForTesting([](std::function<void()> job) { job(); });
    vorn::test::LogCapture log;
    show(std::make_shared<LoadScene>());
    run.step(1.0f / 60.0f);
    LoadScene::setWorkerStarterForTesting(nullptr);
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene())) << log.text();
    vorn::User* player = vorn::UserManager::instance()->currentUser();
    ASSERT_TRUE(player);
    const std::string suggested = vorn::Platform::instance()->userName();
    EXPECT_EQ(player->name(), suggested.empty() ? "Player" : suggested);
    EXPECT_EQ(log.count("so no popup asks a new player's name"), 1) << log.text();
}

} // namespace
