// The loading screen: every name of the preload list loaded and counted,
// the users file waited for, then the map or the new player's popup; and
// a screen that goes away while its worker still loads.
#include "core/DataSource.h"
#include "core/Keys.h"
#include "core/Scheduler.h"
#include "core/VM.h"
#include "services/AchievementManager.h"
#include "render/ImageData.h"
#include "screens/LevelList.h"
#include "screens/LoadScene.h"
#include "screens/MahjongApp.h"
#include "screens/MapScene.h"
#include "screens/SplashScene.h"
#include "scene/Image.h"
#include "scene/Text.h"
#include "widgets/TextInput.h"

#include "ScreensFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using vorn::test::ScreensTest;

class LoadSceneTest : public ScreensTest {
protected:
    LoadSceneTest() {
        // The jobs wait until the test runs them.
        LoadScene::setWorkerStarterForTesting([this](std::function<void()> job) { jobs.push_back(std::move(job)); });
    }
    ~LoadSceneTest() override { LoadScene::setWorkerStarterForTesting(nullptr); }

    // A data tree searched before the real one, holding this preload list.
    void preloadList(const std::vector<std::string>& names) {
        std::string body;
        for (const std::string& n : names) body += "<string>" + n + "</string>";
        preloadFile("<plist><array>" + body + "</array></plist>");
    }
    void preloadFile(const std::string& text) {
        std::filesystem::create_directories(tree.path() / "data");
        vorn::test::writeBytes(tree.file("data/preload.plist"), text);
        vorn::ResourceManager::instance()->addSearchPath(tree.path().string());
    }
    std::shared_ptr<LoadScene> startLoading() {
        auto screen = std::make_shared<LoadScene>();
        run.app.runScene(screen, "appear");
        return screen;
    }
    void runJobs() {
        for (auto& job : jobs) job();
        jobs.clear();
    }
    static double progress() { return vorn::DataSource::get("progress")->value().asDouble(); }

    const std::vector<std::string> fourNames = {"data/gfx/ui/coin.png", "data/scenes/ui/round_red.xml",
                                                "data/gfx/ui/none.png", "data/levels.json"};
    std::vector<std::function<void()>> jobs;
    vorn::test::TempDir tree;
};

TEST_F(LoadSceneTest, EveryNameCountsAndTheMapFollowsInTheFrameOfTheLast) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    ASSERT_EQ(jobs.size(), 1u);
    run.step(1.0f / 60.0f);
    EXPECT_EQ(progress(), 0.0);
    EXPECT_EQ(run.app.runningScene(), loading.lock());
    EXPECT_EQ(loading.lock()->total(), 4u);

    runJobs();
    run.step(1.0f / 60.0f);
    EXPECT_EQ(progress(), 1.0);
    // The map replaced the screen inside its own update, which ran to its end.
    EXPECT_TRUE(loading.expired());
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    EXPECT_TRUE(vorn::ResourceManager::instance()->isCached("data/gfx/ui/coin.png"));
    // Entered from the loading screen: the cover that fades the map in shows.
    run.step(1.0f / 60.0f);
    const auto cover = find("loadCover");
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_GT(cover->getColor().a, 0.8f);
}

TEST_F(LoadSceneTest, AnEmptyOrBrokenListGoesOnAtOnce) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadFile("<plist><dict><key>a</key><string>b</string></dict></plist>");
    std::weak_ptr<LoadScene> loading = startLoading();
    EXPECT_EQ(loading.lock()->total(), 0u);
    run.step(1.0f / 60.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    EXPECT_EQ(progress(), 1.0);
}

TEST_F(LoadSceneTest, EntriesThatAreNoNamesCountAsLoaded) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadFile("<plist><array><dict/><array/><string>data/gfx/ui/coin.png</string></array></plist>");
    auto loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    EXPECT_EQ(loading->loaded(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
}

TEST_F(LoadSceneTest, TheUsersFileIsWaitedFor) {
    // The users data arrives when the test hands it over.
    struct LateLoader : vorn::UserManager::Loader {
        std::function<void(const vorn::Data&)> done;
        void load(const std::string&, std::function<void(const vorn::Data&)> callback) override {
            done = std::move(callback);
        }
    } loader;
    vorn::UserManager::setLoader(&loader);
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f, 5);
    EXPECT_EQ(progress(), 1.0);
    EXPECT_EQ(run.app.runningScene(), loading.lock());
    EXPECT_EQ(vorn::Scheduler::instance()->count(loading.lock().get()), 1u);
    // Nothing is bound before the end of loading.
    vorn::VM::execute("addUser(); toMap()");
    EXPECT_EQ(run.app.runningScene(), loading.lock());

    ASSERT_TRUE(loader.done);
    loader.done(vorn::Data());
    run.step(1.0f / 60.0f);
    // No player yet: the popup asks for one.
    ASSERT_FALSE(loading.expired());
    EXPECT_EQ(loading.lock()->getCurrentState(), "new_user");
    EXPECT_EQ(vorn::Scheduler::instance()->count(loading.lock().get()), 0u);
    vorn::UserManager::setLoader(nullptr);
}

TEST_F(LoadSceneTest, ANewPlayerIsAskedForANameFirst) {
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    ASSERT_FALSE(loading.expired());
    const auto screen = loading.lock();
    EXPECT_EQ(screen->getCurrentState(), "new_user");
    EXPECT_EQ(screen->stateStack(), std::vector<std::string>{"default"});
    const auto input = find<vorn::TextInput>("new_user_text_input");
    ASSERT_TRUE(input);
    EXPECT_EQ(screen->focus(), input);
    const std::string suggested = vorn::Platform::instance()->userName();
    EXPECT_EQ(input->getText(), suggested.empty() ? "Player" : suggested);
    EXPECT_EQ(vorn::DataSource::get("new_user_name")->value().toString(), input->getText());
    // The bar stands after the suggested name.
    ASSERT_TRUE(input->cursor() && input->textNode());
    const vorn::Rect name = input->textNode()->getBounds();
    EXPECT_NEAR(input->cursor()->getPosition().x, name.x + name.w, 2.0f);

    // Typing replaces the suggestion; an empty name is no name.
    input->setText("");
    vorn::VM::execute("addUser()");
    EXPECT_EQ(run.app.runningScene(), screen);
    EXPECT_EQ(vorn::UserManager::instance()->users().size(), 0u);

    run.app.textInput("Zoe");
    EXPECT_EQ(vorn::DataSource::get("new_user_name")->value().toString(), "Zoe");
    vorn::VM::execute("addUser()");
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    ASSERT_TRUE(vorn::UserManager::instance()->currentUser());
    EXPECT_EQ(vorn::UserManager::instance()->currentUser()->name(), "Zoe");
    // Entered from "appear": no cover.
    run.step(1.0f / 60.0f);
    EXPECT_FALSE(find("loadCover")->isVisible());
}

// A users file that is there but cannot be read (here a folder stands in
// its place; the end-to-end run has one the player may not read) is told
// of on screen before the new player's popup, and never written over.
TEST_F(LoadSceneTest, AnUnreadableUsersFileIsToldOfBeforeTheNameIsAsked) {
    const std::string users = userFolder() + "/users.xml";
    std::filesystem::create_directories(users + "/players");
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    const auto screen = loading.lock();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->getCurrentState(), "users_unreadable");
    frames(0.5f);
    const auto notice = find("usersNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(find("newUserPopup")->isVisible());
    const auto text = find<vorn::Text>("usersNoticeText");
    ASSERT_TRUE(text);
    EXPECT_NE(text->getText().find("nothing is saved while the game runs"), std::string::npos) << text->getText();
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(find("folderNoticeText")->isVisible());

    const auto ok = find("usersNoticeOk");
    ASSERT_TRUE(ok);
    click(centreOf(*ok));
    EXPECT_EQ(screen->getCurrentState(), "new_user");
    EXPECT_EQ(screen->stateStack(), std::vector<std::string>{"default"});
    // The command does nothing once the notice is closed.
    vorn::VM::execute("closeUsersNotice()");
    EXPECT_EQ(screen->getCurrentState(), "new_user");

    run.app.textInput("Zoe");
    vorn::VM::execute("addUser()");
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    frames(0.2f);
    vorn::UserManager::instance()->flushPendingSave();
    EXPECT_TRUE(std::filesystem::is_directory(users + "/players"));
}

// A folder that takes no file would lose the whole run's progress, each
// failed save said only in a log in that same folder: that is told on
// screen first (here the users file links into a folder that is gone; the
// end-to-end run has a folder the player may not write in).
TEST_F(LoadSceneTest, AFolderThatTakesNoFileIsToldOfBeforeTheNameIsAsked) {
    std::filesystem::create_symlink(tree.file("gone/users.xml"), userFolder() + "/users.xml");
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    const auto screen = loading.lock();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->getCurrentState(), "folder_unwritable");
    frames(0.5f);
    ASSERT_TRUE(find("usersNotice"));
    EXPECT_TRUE(find("usersNotice")->isVisible());
    EXPECT_FALSE(find("newUserPopup")->isVisible());
    const auto text = find<vorn::Text>("folderNoticeText");
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_NE(text->getText().find("the progress of this run will not be kept"), std::string::npos) << text->getText();
    EXPECT_TRUE(find("folderNoticeTitle")->isVisible());
    EXPECT_FALSE(find("usersNoticeText")->isVisible());
    EXPECT_FALSE(find("usersNoticeTitle")->isVisible());

    click(centreOf(*find("usersNoticeOk")));
    EXPECT_EQ(screen->getCurrentState(), "new_user");
    EXPECT_EQ(screen->stateStack(), std::vector<std::string>{"default"});
}

// The developer's reload while the screen waits for a name: the popup
// comes back at once with its field, keyboard and name as they were, and
// nothing is loaded again.
TEST_F(LoadSceneTest, AReloadWhileTheNameIsAskedShowsThePopupAgain) {
    vorn::test::writeBytes(userFolder() + "/devmode.txt", "1");
    preloadList(fourNames);
    std::weak_ptr<LoadScene> loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    const auto screen = loading.lock();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->getCurrentState(), "new_user");
    find<vorn::TextInput>("new_user_text_input")->setText("");
    run.app.textInput("Zo");
    frames(0.5f);

    EXPECT_TRUE(run.app.keyDown(vorn::KEY_F5));
    EXPECT_TRUE(jobs.empty());
    frames(0.5f);
    EXPECT_EQ(run.app.runningScene(), screen);
    EXPECT_EQ(screen->getCurrentState(), "new_user");
    EXPECT_EQ(screen->stateStack(), std::vector<std::string>{"default"});
    const auto popup = find("newUserPopup");
    const auto bar = find("loadingBar");
    const auto input = find<vorn::TextInput>("new_user_text_input");
    ASSERT_TRUE(popup && bar && input);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->getScale().x, 1.0f);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(screen->focus(), input);
    EXPECT_EQ(input->getText(), "Zo");
    // The cursor stands after the name.
    ASSERT_TRUE(input->cursor() && input->textNode());
    const vorn::Rect name = input->textNode()->getBounds();
    EXPECT_NEAR(input->cursor()->getPosition().x, name.x + name.w, 2.0f);
    const vorn::Rect cursor = input->cursor()->getBounds();
    EXPECT_NEAR(cursor.y + cursor.h / 2.0f, name.y + name.h / 2.0f, 2.0f);

    run.app.textInput("e");
    EXPECT_EQ(vorn::DataSource::get("new_user_name")->value().toString(), "Zoe");
    click(centreOf(*find("newUserOk")));
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    ASSERT_TRUE(vorn::UserManager::instance()->currentUser());
    EXPECT_EQ(vorn::UserManager::instance()->currentUser()->name(), "Zoe");
}

// The developer's reload of a screen that has loaded everything reads its
// file once, as any reload does: read again as the screen sets itself up,
// every node of it is made twice and the file's faults are told twice. A
// file of the test's own, with one bad value, counts the reads.
TEST_F(LoadSceneTest, AReloadOnceEverythingIsLoadedReadsTheFileOnce) {
    vorn::test::writeBytes(userFolder() + "/devmode.txt", "1");
    preloadList(fourNames);
    std::filesystem::create_directories(tree.path() / "data/scenes");
    vorn::test::writeBytes(tree.file("data/scenes/logo.sg.xml"),
                           R"(<scene><container x="left"/><state name="new_user"/></scene>)");
    auto loading = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    ASSERT_EQ(loading->getCurrentState(), "new_user");
    vorn::test::LogCapture log;
    EXPECT_TRUE(run.app.keyDown(vorn::KEY_F5));
    EXPECT_EQ(log.count("x=\"left\" is not a number"), 1) << log.text();
    EXPECT_EQ(loading->getCurrentState(), "new_user");
}

TEST_F(LoadSceneTest, APopupWithoutItsFieldStillWaitsForAName) {
    preloadList(fourNames);
    std::filesystem::create_directories(tree.path() / "data/scenes");
    vorn::test::writeBytes(tree.file("data/scenes/logo.sg.xml"), "<scene><state name=\"new_user\"/></scene>");
    auto loading = startLoading();
    runJobs();
    vorn::test::LogCapture log;
    run.step(1.0f / 60.0f);
    EXPECT_EQ(loading->getCurrentState(), "new_user");
    EXPECT_FALSE(loading->focus());
    EXPECT_EQ(log.count("no text input \"new_user_text_input\""), 1) << log.text();
    vorn::DataSource::get("new_user_name")->set(vorn::Value("Max"));
    vorn::VM::execute("addUser()");
    EXPECT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
}

TEST_F(LoadSceneTest, NoPlayableLevelEndsTheRunWithStatusOne) {
    ASSERT_TRUE(addPlayer("Ann"));
    LevelList::replaceForTesting("{}");
    preloadList(fourNames);
    auto loading = startLoading();
    runJobs();
    vorn::test::LogCapture log;
    run.step(1.0f / 60.0f);
    EXPECT_EQ(run.app.runningScene(), loading);
    EXPECT_TRUE(run.app.isQuitRequested());
    EXPECT_EQ(run.app.exitStatus(), 1);
    EXPECT_EQ(log.count("Error: data/levels.json holds no playable level"), 1) << log.text();
}

TEST_F(LoadSceneTest, AScreenReplacedWhileItsWorkerLoadsIsNeverTouchedAgain) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList(fourNames);
    auto splash = std::make_shared<SplashScene>();
    show(splash);
    // "startPreload" twice: the first loading screen goes before its worker ran.
    vorn::VM::execute("startPreload()");
    std::weak_ptr<vorn::Scene> first = run.app.runningScene();
    ASSERT_TRUE(std::dynamic_pointer_cast<LoadScene>(first.lock()));
    vorn::VM::execute("startPreload()");
    EXPECT_TRUE(first.expired());
    ASSERT_EQ(jobs.size(), 2u);
    // The first worker now loads into its own share of the queue.
    jobs.front()();
    jobs.erase(jobs.begin());
    run.step(1.0f / 60.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadScene>(run.app.runningScene()));
    runJobs();
    run.step(1.0f / 60.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
}

TEST_F(LoadSceneTest, AScreenThatLeftTheStageIsNoLongerUpdated) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList(fourNames);
    auto kept = startLoading();
    ASSERT_EQ(vorn::Scheduler::instance()->count(kept.get()), 1u);
    run.app.runScene(std::make_shared<vorn::Scene>(&run.app), "appear");
    EXPECT_EQ(vorn::Scheduler::instance()->count(kept.get()), 0u);
    runJobs();
    run.step(1.0f / 60.0f, 3);
    EXPECT_EQ(kept->loaded(), 0u);
    EXPECT_FALSE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
}

// The game ends while it preloads: the worker is asked to stop, loads
// nothing more, and a later loading screen loads again.
TEST_F(LoadSceneTest, TheEndOfTheGameStopsTheWorker) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList(fourNames);
    auto screen = startLoading();
    MahjongApp game;
    game.shutdown();
    EXPECT_TRUE(LoadScene::stopRequested());
    runJobs();
    run.step(1.0f / 60.0f, 2);
    EXPECT_EQ(screen->loaded(), 0u);
    // The next loading screen loads again.
    auto next = startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    EXPECT_EQ(next->loaded(), next->total());
}

// The map scrolls over its panels without reading a file: the loading
// screen's list brings every panel into the cache, in the resolution the
// screen takes ("@2x" on a large one), before the map is built and first
// drawn, in the frame that ends the loading.
class MapPanelsPreloaded : public LoadSceneTest, public ::testing::WithParamInterface<float> {};

TEST_P(MapPanelsPreloaded, BeforeTheMapIsFirstDrawn) {
    const float height = GetParam();
    vorn::Platform::instance()->setDesktopSizeForTesting({height * 4.0f / 3.0f, height});
    ASSERT_TRUE(addPlayer("Ann"));
    tinyxml2::XMLDocument strip;
    ASSERT_EQ(strip.LoadFile("data/scenes/map/strip.xml"), tinyxml2::XML_SUCCESS);
    std::vector<std::string> panels;
    for (const auto* image = strip.RootElement()->FirstChildElement("image"); image;
         image = image->NextSiblingElement("image")) {
        if (const char* file = image->Attribute("filename")) panels.push_back(file);
    }
    ASSERT_FALSE(panels.empty());

    startLoading();
    runJobs();
    auto* resources = vorn::ResourceManager::instance();
    for (const std::string& panel : panels) {
        ASSERT_TRUE(resources->isCached(panel)) << panel << " is not in the preload list";
        const auto frame = std::dynamic_pointer_cast<vorn::ImageData>(resources->getResource(panel));
        ASSERT_TRUE(frame) << panel;
        EXPECT_EQ(frame->getScale(), height >= 1080.0f ? 0.5f : 1.0f) << panel;
    }
    vorn::test::LogCapture log;
    run.step(1.0f / 60.0f);
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    for (const std::string& panel : panels) EXPECT_EQ(log.count("getResource " + panel + " <- "), 0) << log.text();
}

INSTANTIATE_TEST_SUITE_P(Screens, MapPanelsPreloaded, ::testing::Values(768.0f, 1080.0f),
                         [](const ::testing::TestParamInfo<float>& param) {
                             return "height" + std::to_string(static_cast<int>(param.param));
                         });

// A level in play reads no file: the achievement list, read at the
// manager's first use, is read before the map, here the test's own.
TEST_F(LoadSceneTest, TheAchievementListIsReadBeforeTheMap) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList(fourNames);
    vorn::test::writeBytes(tree.file("data/achievements.plist"),
                           "<plist><array><dict><key>ID</key><string>probe</string></dict></array></plist>");
    // Whatever read it so far (adding the player may have): the next use reads it again.
    vorn::AchievementManager::resetForTests();
    startLoading();
    runJobs();
    run.step(1.0f / 60.0f);
    ASSERT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
    std::filesystem::remove(tree.file("data/achievements.plist"));
    const auto& achievements = vorn::AchievementManager::instance()->achievements();
    ASSERT_EQ(achievements.size(), 1u);
    EXPECT_EQ(achievements.front()->ID, "probe");
}

// Files of this kind hold the worker that loads them until the end of the
// game has asked it to stop, so that the game ends with the worker in the
// middle of a resource.
struct HeldLoads {
    std::mutex mutex;
    std::condition_variable started;
    int count = 0;

    bool waitForFirst() {
        std::unique_lock lock(mutex);
        return started.wait_for(lock, std::chrono::minutes(5), [this] { return count > 0; });
    }
    int begun() {
        std::lock_guard lock(mutex);
        return count;
    }
};

HeldLoads& heldLoads() {
    static HeldLoads loads;
    return loads;
}

std::shared_ptr<vorn::Resource> loadHeld(const std::string&) {
    HeldLoads& loads = heldLoads();
    {
        std::lock_guard lock(loads.mutex);
        ++loads.count;
    }
    loads.started.notify_all();
    // The limit only keeps a broken stop from hanging the suite.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!LoadScene::stopRequested() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    return nullptr;
}

[[maybe_unused]] const bool heldKindRegistered = vorn::ResourceManager::registerKind("held", &loadHeld);

class LoadSceneThreaded : public LoadSceneTest {
protected:
    LoadSceneThreaded() {
        LoadScene::setWorkerStarterForTesting(nullptr);
        std::lock_guard lock(heldLoads().mutex);
        heldLoads().count = 0;
    }
    // A worker the test left running must not load on into the next test.
    ~LoadSceneThreaded() override { LoadScene::stopPreloading(); }
};

// The end of the game comes while the worker loads: it finishes the
// resource at hand, starts no other, and the game waits for it, so that it
// never runs on into what the process's exit frees.
TEST_F(LoadSceneThreaded, TheEndOfTheGameWaitsForTheWorkerToLeaveTheResourceAtHand) {
    ASSERT_TRUE(addPlayer("Ann"));
    preloadList({"data/first.held", "data/second.held", "data/third.held"});
    startLoading();
    ASSERT_TRUE(heldLoads().waitForFirst()) << "the worker never began";
    MahjongApp game;
    game.shutdown();
    EXPECT_FALSE(LoadScene::preloading()) << "the game ended beside a running worker";
    EXPECT_EQ(heldLoads().begun(), 1);
}

TEST_F(LoadSceneTest, TheSplashBindsItsCommandOnce) {
    auto splash = std::make_shared<SplashScene>();
    show(splash);
    // A later binding of the name is not undone by a second splash.
    int calls = 0;
    vorn::VM::registerFunction("startPreload", std::function<void()>([&calls] { ++calls; }));
    show(std::make_shared<SplashScene>());
    vorn::VM::execute("startPreload()");
    EXPECT_EQ(calls, 1);
    // The splash's own file runs the command when its show is over.
    EXPECT_TRUE(find("splashSlides"));
}

TEST_F(LoadSceneTest, TheSplashEndsInTheLoadingScreen) {
    preloadList(fourNames);
    show(std::make_shared<SplashScene>());
    frames(3.0f);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadScene>(run.app.runningScene()));
}

// A real worker thread: each frame takes what has arrived, so the share
// published moves in whole steps of the list and ends at 1 in the frame
// that goes on.
TEST_F(LoadSceneThreaded, TheWorkerHandsOverInWholeSteps) {
    ASSERT_TRUE(addPlayer("Ann"));
    std::vector<std::string> names;
    for (int i = 1; i <= 42; ++i) names.push_back("data/gfx/tiles/labels/" + std::to_string(i) + ".png");
    names.push_back("data/gfx/ui/none.png");
    preloadList(names);
    std::weak_ptr<LoadScene> loading = startLoading();
    const double total = static_cast<double>(names.size());
    double last = 0.0;
    // The limit only keeps a stuck worker from hanging the suite.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!loading.expired() && std::chrono::steady_clock::now() < limit) {
        run.step(1.0f / 60.0f);
        const double share = progress();
        const double k = share * total;
        EXPECT_NEAR(k, std::round(k), 1e-9);
        EXPECT_GE(share, last);
        last = share;
        if (!loading.expired()) {
            EXPECT_LT(share, 1.0);
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(loading.expired()) << "the worker never handed everything over";
    EXPECT_EQ(last, 1.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<MapScene>(run.app.runningScene()));
}

} // namespace
