/*
 * Tests the Application layer through a test subclass whose design area is 1024 by 768. The tests
 * cover letterboxing and the mapping of pointer positions into design units, frame timing, scene
 * switching and when the old scene is released, developer mode, data folder claims, focus loss
 * with audio, and the full-screen setting. RecordingScene writes each hook and pointer call into
 * the fixture's calls list, so tests compare call orders. Scenes that replace themselves from
 * input, frames, actions and listeners check that they outlive their own running code. Each test
 * installs the fixture's app as the instance, and the desktop size is reset afterwards.
 */
#include "app/Application.h"
#include "audio/AudioEngine.h"
#include "core/DataSource.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "scene/ActionManager.h"
#include "scene/CompositeActions.h"
#include "scene/Scene.h"
#include "scene/SimpleActions.h"
#include "screens/MahjongApp.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::Application;
using vorn::Platform;

// Gives a design area of 1024 by 768 and its own data folder name, with no set-up work.
class TestApp : public Application {
public:
    // Public so that tests can change it, as the empty-design test does with {0, 0}.
    glm::vec2 design{1024.0f, 768.0f};
    glm::vec2 designSize() override { return design; }
    std::string dataFolderName() override { return "VornTest"; }
    void setup() override {}
};

// Records every hook by name and every pointer call as its name plus the button's value as an int.
// The points are kept apart so that coordinates can be checked.
class RecordingScene : public vorn::Scene {
public:
    explicit RecordingScene(std::vector<std::string>* calls) : calls_(calls) {}
    void onSetup() override { calls_->push_back("setup"); }
    void onEnterStage() override { calls_->push_back("enterStage"); }
    void onExitStage() override { calls_->push_back("exitStage"); }
    void reload() override { calls_->push_back("reload"); }
    void onAppQuit() override { calls_->push_back("onAppQuit"); }
    void onAppDeactivated() override { calls_->push_back("onAppDeactivated"); }
    bool keyDown(int key) override {
        calls_->push_back("keyDown " + std::to_string(key));
        return true;
    }
    bool mouseDown(const glm::vec2& p, vorn::eButtonName b) override { return point("mouseDown", p, b); }
    bool mouseUp(const glm::vec2& p, vorn::eButtonName b) override { return point("mouseUp", p, b); }
    bool mouseMove(const glm::vec2& p, vorn::eButtonName b) override { return point("mouseMove", p, b); }

    std::vector<glm::vec2> points;

protected:
    // Pointer calls answer true, so the application sees them as handled.
    bool point(const char* what, const glm::vec2& p, vorn::eButtonName b) {
        calls_->push_back(std::string(what) + " " + std::to_string(static_cast<int>(b)));
        points.push_back(p);
        return true;
    }
    std::vector<std::string>* calls_;
};

// Reads the log file in the data folder under XDG_DATA_HOME and splits it at CRLF. A final CRLF
// gives no empty last line, since start then lands exactly on the end.
std::vector<std::string> logLines() {
    const std::string bytes =
        vorn::test::readBytes(std::string(std::getenv("XDG_DATA_HOME")) + "/VornTest/log.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Application::setInstance(&app); }
    void TearDown() override {
        Application::setInstance(nullptr);
        Platform::instance()->setDesktopSizeForTesting({0.0f, 0.0f});
    }
    void desktop(float w, float h) { Platform::instance()->setDesktopSizeForTesting({w, h}); }
    // Runs a fresh recording scene and clears its setup and enterStage calls, so tests see only
    // what follows.
    std::shared_ptr<RecordingScene> runRecordingScene() {
        auto scene = std::make_shared<RecordingScene>(&calls);
        app.runScene(scene);
        calls.clear();
        return scene;
    }

    TestApp app;
    std::vector<std::string> calls;
};

// A desktop size and mode, with the viewport and input scale they should give.
struct ViewportCase {
    float screenW, screenH;
    bool fullscreen;
    vorn::Rect viewport;
    float scale;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ViewportCase& c, std::ostream* os) { *os << c.screenW << "x" << c.screenH << (c.fullscreen ? " full screen" : " windowed"); }

class ApplicationViewport : public ApplicationTest, public ::testing::WithParamInterface<ViewportCase> {};

TEST_P(ApplicationViewport, LetterboxesAndMapsThePointerIntoTheDesignArea) {
    const ViewportCase c = GetParam();
    desktop(c.screenW, c.screenH);
    if (!c.fullscreen) app.setFullscreen(false);
    // The viewport is worked out by update, so a frame comes before the checks.
    app.update(0.0f);
    EXPECT_NEAR(app.viewport().x, c.viewport.x, 1e-3);
    EXPECT_NEAR(app.viewport().y, c.viewport.y, 1e-3);
    EXPECT_NEAR(app.viewport().w, c.viewport.w, 1e-3);
    EXPECT_NEAR(app.viewport().h, c.viewport.h, 1e-3);
    EXPECT_NEAR(app.inputScale().x, c.scale, 1e-6);
    EXPECT_NEAR(app.inputScale().y, c.scale, 1e-6);
    // The corners of the viewport are the corners of the design area.
    const glm::vec2 topLeft = app.toContentPoint({c.viewport.x, c.viewport.y});
    const glm::vec2 bottomRight = app.toContentPoint({c.viewport.x + c.viewport.w, c.viewport.y + c.viewport.h});
    EXPECT_NEAR(topLeft.x, 0.0f, 1e-3);
    EXPECT_NEAR(topLeft.y, 0.0f, 1e-3);
    EXPECT_NEAR(bottomRight.x, 1024.0f, 1e-2);
    EXPECT_NEAR(bottomRight.y, 768.0f, 1e-2);
}

// Full screen 1920 by 1080 fits the height: scale 1080 / 768 = 1.40625 gives width 1440, offset
// (1920 - 1440) / 2 = 240 and input scale 768 / 1080 ≈ 0.711. Full screen 1280 by 1024 fits the
// width: 768 * 1.25 = 960 high, offset (1024 - 960) / 2 = 32, input scale 0.8. Windowed cases
// start at 0, with an input scale of 1024 over the window width.
INSTANTIATE_TEST_SUITE_P(Desktops, ApplicationViewport,
                         ::testing::Values(ViewportCase{1920, 1080, true, {240, 0, 1440, 1080}, 0.7111111f},
                                           ViewportCase{1280, 1024, true, {0, 32, 1280, 960}, 0.8f},
                                           ViewportCase{1920, 1080, false, {0, 0, 1152, 864}, 0.8888889f},
                                           ViewportCase{1280, 1024, false, {0, 0, 1024, 768}, 1.0f}),
                         [](const ::testing::TestParamInfo<ViewportCase>& param) {
                             // Gives names such as FullScreen1920x1080 to each case.
                             const ViewportCase& c = param.param;
                             return std::string(c.fullscreen ? "FullScreen" : "Windowed") +
                                    std::to_string(static_cast<int>(c.screenW)) + "x" +
                                    std::to_string(static_cast<int>(c.screenH));
                         });

TEST_F(ApplicationTest, ClickReachesTheSceneInDesignCoordinates) {
    desktop(1920, 1080);
    auto scene = runRecordingScene();
    // Before the first frame the mapping is still all zero.
    app.mouseDown({500, 500}, vorn::BUTTON_LEFT);
    app.update(0.0f);
    // (240, 0) is the viewport's top left and maps to (0, 0). (1680, 1080) is its bottom right,
    // 1440 * 0.711 ≈ 1024 across. (960, 540) is its centre, 720 * 0.711 ≈ 512.
    app.mouseDown({240, 0}, vorn::BUTTON_LEFT);
    app.mouseUp({1680, 1080}, vorn::BUTTON_RIGHT);
    // pointerEvent reaches the scene as a move.
    app.pointerEvent({960, 540}, vorn::BUTTON_LEFT);
    ASSERT_EQ(scene->points.size(), 4u);
    EXPECT_EQ(scene->points[0], glm::vec2(0, 0));
    EXPECT_NEAR(scene->points[1].x, 0.0f, 1e-3);
    EXPECT_NEAR(scene->points[2].x, 1024.0f, 1e-2);
    EXPECT_NEAR(scene->points[2].y, 768.0f, 1e-2);
    EXPECT_NEAR(scene->points[3].x, 512.0f, 1e-2);
    EXPECT_EQ(calls, (std::vector<std::string>{"mouseDown 256", "mouseDown 256", "mouseUp 257", "mouseMove 256"}));
}

TEST_F(ApplicationTest, ModeSwitchTakesEffectAtTheNextFrame) {
    desktop(1920, 1080);
    auto scene = runRecordingScene();
    app.update(0.0f);
    app.setFullscreen(false);
    // The switch only marks the viewport invalid; the new mapping is worked out at the next
    // update.
    EXPECT_FALSE(app.isViewportValid());
    app.mouseDown({240, 0}, vorn::BUTTON_LEFT); // still the full-screen mapping
    app.update(0.0f);
    app.mouseDown({240, 0}, vorn::BUTTON_LEFT);
    ASSERT_EQ(scene->points.size(), 2u);
    EXPECT_NEAR(scene->points[0].x, 0.0f, 1e-3);
    // Windowed, the viewport is 1152 wide from x 0, so 240 maps to 240 * 1024 / 1152 ≈ 213.3.
    EXPECT_NEAR(scene->points[1].x, 240.0f * 1024.0f / 1152.0f, 1e-2);
}

TEST_F(ApplicationTest, GameDesignSizeFillsTheScreenWithoutBars) {
    desktop(1920, 1080);
    MahjongApp game;
    // On a landscape desktop the width follows the screen's shape, 768 * 1920 / 1080 ≈ 1365.3, so
    // the viewport fills the screen with no offset. A portrait desktop gets 1024 by 768.
    EXPECT_EQ(game.designSize(), glm::vec2(768.0f * 1920.0f / 1080.0f, 768.0f));
    game.calculateViewport();
    EXPECT_EQ(game.inputOffset(), glm::vec2(0, 0));
    desktop(1080, 1920);
    EXPECT_EQ(game.designSize(), glm::vec2(1024, 768));
    EXPECT_EQ(game.windowTitle(), "Mahjong");
    EXPECT_EQ(game.dataFolderName(), "VoyaluneMahjong");
    EXPECT_FALSE(game.queryFlag());
}

TEST_F(ApplicationTest, EmptyDesignSizeGivesAnEmptyViewportNotNaN) {
    desktop(1280, 1024);
    app.design = {0, 0};
    app.calculateViewport();
    // A zero design size gives an empty viewport and a zero scale in both modes, not the NaN that
    // 0 / 0 would make.
    EXPECT_EQ(app.viewport(), vorn::Rect());
    EXPECT_EQ(app.inputScale(), glm::vec2(0, 0));
    app.setFullscreen(false);
    app.calculateViewport();
    EXPECT_EQ(app.viewport(), vorn::Rect());
    EXPECT_EQ(app.inputScale(), glm::vec2(0, 0));
}

class DtRecorder : public vorn::Scheduleable {
public:
    void onUpdate(float dt) override { seen.push_back(dt); }
    std::vector<float> seen;
};

TEST_F(ApplicationTest, FrameDtIsCappedAtTenSeconds) {
    desktop(1280, 1024);
    DtRecorder recorder;
    vorn::Scheduler::instance()->add(&recorder);
    app.update(25.0f);
    app.update(0.016f);
    vorn::Scheduler::instance()->remove(&recorder);
    // A 25 second frame reaches scheduled objects as 10; a normal frame passes through as it is.
    EXPECT_EQ(recorder.seen, (std::vector<float>{10.0f, 0.016f}));
}

TEST_F(ApplicationTest, RunSceneSwitchesToEntryStateOnlyWhenTheSceneHasIt) {
    auto plain = std::make_shared<RecordingScene>(&calls);
    app.runScene(plain);
    EXPECT_EQ(calls, (std::vector<std::string>{"setup", "enterStage"}));
    calls.clear();
    EXPECT_EQ(plain->getCurrentState(), "default");
    auto animated = std::make_shared<RecordingScene>(&calls);
    // A state named "appear" with an x of -100 is the entry state the second scene starts in.
    vorn::Node::State appear;
    appear.name = "appear";
    appear.hasX = true;
    appear.position.x = -100.0f;
    animated->addState(appear);
    animated->setPosition(20.0f, 0.0f);
    app.runScene(animated);
    EXPECT_EQ(calls, (std::vector<std::string>{"exitStage", "setup", "enterStage"}));
    EXPECT_EQ(app.runningScene(), animated);
    // Put at "appear" at once, then on its way back to "default".
    EXPECT_EQ(animated->getCurrentState(), "default");
    EXPECT_EQ(animated->getPosition().x, -100.0f);
    EXPECT_TRUE(vorn::ActionManager::instance()->hasActions(animated.get()));
}

class SwitchingScene : public RecordingScene {
public:
    using RecordingScene::RecordingScene;
    std::shared_ptr<vorn::Scene> next;
    // Switches the scene from inside its own input handler, then goes on to use its own members.
    bool mouseUp(const glm::vec2&, vorn::eButtonName) override {
        vorn::Application::instance()->runScene(next);
        // Still running inside the old scene: its members must be alive.
        calls_->push_back("handled after switch");
        return true;
    }
};

TEST_F(ApplicationTest, SceneThatSwitchesFromItsOwnInputStaysAliveUntilItReturns) {
    std::vector<std::string> nextCalls;
    auto old = std::make_shared<SwitchingScene>(&calls);
    old->next = std::make_shared<RecordingScene>(&nextCalls);
    std::weak_ptr<vorn::Scene> watch = old;
    app.runScene(old);
    // The app now holds the only reference, so only its handling decides when the old scene goes.
    old.reset();
    calls.clear();
    EXPECT_TRUE(app.mouseUp({0, 0}, vorn::BUTTON_LEFT));
    EXPECT_EQ(calls, (std::vector<std::string>{"exitStage", "handled after switch"}));
    // The old scene is released once mouseUp has returned, not during it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(nextCalls, (std::vector<std::string>{"setup", "enterStage"}));
}

// A screen whose own code, run by the frame, replaces it and then goes on
// with its members, as the loading screen's update does. What it records
// goes to the test's list, so that a screen released too early shows in the
// list (and under AddressSanitizer as a use after free).
class SelfReplacingScene : public vorn::Scene {
public:
    // How the replacement is started: from a scheduler update, from an action run on the scene, or
    // from an event listener.
    enum Route { FrameUpdate, Action, Listener };

    SelfReplacingScene(std::vector<std::string>* calls, Route route, std::shared_ptr<vorn::Scene> next)
        : calls_(calls), route_(route), next_(std::move(next)) {}
    ~SelfReplacingScene() override { calls_->push_back("destroyed"); }

    void onEnterStage() override {
        switch (route_) {
        case FrameUpdate:
            vorn::Scheduler::instance()->add(this);
            break;
        case Action: {
            // A zero wait and then the function, which runs as the sequence's second step.
            vorn::IntervalAction* steps[] = {new vorn::WaitAction(0.0f), new vorn::FunctionAction([](vorn::Node* n) {
                                                 static_cast<SelfReplacingScene*>(n)->replaceAndGoOn();
                                             })};
            runAction(new vorn::Sequence(steps, 2));
            break;
        }
        case Listener:
            // Listens for the base Event type and posts one from this scene, so the switch runs
            // when the dispatcher delivers it.
            vorn::EventDispatcher::instance()->addListener(this, typeid(vorn::Event),
                                                           [this](vorn::Event*) { replaceAndGoOn(); });
            vorn::EventDispatcher::instance()->post(new vorn::Event(this));
            break;
        }
    }
    void onExitStage() override { vorn::Scheduler::instance()->remove(this); }
    void onUpdate(float) override { replaceAndGoOn(); }

private:
    // calls_ is kept in a local before the switch so that the check after it reads no member. If
    // the scene was already destroyed it returns, and the list shows the early release.
    void replaceAndGoOn() {
        std::vector<std::string>* const calls = calls_;
        vorn::Application::instance()->runScene(next_);
        if (!calls->empty() && calls->back() == "destroyed") return;
        calls_->push_back("went on with " + name_);
    }

    std::vector<std::string>* calls_;
    Route route_;
    std::shared_ptr<vorn::Scene> next_;
    std::string name_ = "its members";
};

TEST_F(ApplicationTest, SceneThatSwitchesFromItsOwnFrameWorkStaysAliveUntilTheFrameEnds) {
    const std::pair<SelfReplacingScene::Route, const char*> routes[] = {
        {SelfReplacingScene::FrameUpdate, "frame update"},
        {SelfReplacingScene::Action, "action"},
        {SelfReplacingScene::Listener, "listener"}};
    // For each route the scene must finish its own code before it is destroyed, and the next scene
    // must be set up and entered once.
    for (const auto& [route, name] : routes) {
        SCOPED_TRACE(name);
        calls.clear();
        std::vector<std::string> nextCalls;
        auto old = std::make_shared<SelfReplacingScene>(&calls, route, std::make_shared<RecordingScene>(&nextCalls));
        std::weak_ptr<vorn::Scene> watch = old;
        app.runScene(old);
        old.reset();
        // The switch happens within this frame; the old scene goes only when the frame ends.
        app.update(1.0f / 60.0f);
        EXPECT_EQ(calls, (std::vector<std::string>{"went on with its members", "destroyed"}));
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(nextCalls, (std::vector<std::string>{"setup", "enterStage"}));
        // Clears the running scene so the next route starts with none.
        app.runScene(nullptr);
    }
}

TEST_F(ApplicationTest, SceneReplacedOutsideAnyFrameOrInputGoesAtOnce) {
    std::weak_ptr<vorn::Scene> watch;
    {
        auto first = std::make_shared<RecordingScene>(&calls);
        watch = first;
        app.runScene(first);
    }
    // Outside any frame or input, the old scene, held by nothing else, is released during runScene
    // itself.
    app.runScene(std::make_shared<RecordingScene>(&calls));
    EXPECT_TRUE(watch.expired());
    app.runScene(nullptr);
}

// Screen commands act on the running scene only when it is of their kind.
TEST_F(ApplicationTest, RunningGivesTheCurrentSceneOnlyAsItsOwnKind) {
    EXPECT_EQ(Application::running(), nullptr);
    auto scene = runRecordingScene();
    EXPECT_EQ(Application::running(), scene);
    EXPECT_EQ(Application::running<RecordingScene>(), scene);
    // A scene of another kind gives null, as does having no application instance.
    EXPECT_EQ(Application::running<SelfReplacingScene>(), nullptr);
    Application::setInstance(nullptr);
    EXPECT_EQ(Application::running<RecordingScene>(), nullptr);
    Application::setInstance(&app);
    app.runScene(nullptr);
}

TEST_F(ApplicationTest, InputWithoutSceneAnswersFalse) {
    EXPECT_FALSE(app.keyDown(vorn::KEY_A));
    EXPECT_FALSE(app.keyUp(vorn::KEY_A));
    EXPECT_FALSE(app.textInput("a"));
    EXPECT_FALSE(app.mouseDown({1, 1}, vorn::BUTTON_LEFT));
    EXPECT_FALSE(app.scroll({0, 1}));
    app.deactivate();
    app.quit();
    // Without a scene, deactivation and quit still go through, and the quit request is recorded.
    EXPECT_TRUE(app.isQuitRequested());
}

TEST_F(ApplicationTest, F5ReloadsTheSceneOnlyInDeveloperMode) {
    auto scene = runRecordingScene();
    // Without developer mode, F5 is an ordinary key for the scene.
    EXPECT_TRUE(app.keyDown(vorn::KEY_F5));
    EXPECT_EQ(calls, (std::vector<std::string>{"keyDown 7"}));

    TestApp devApp;
    Application::setInstance(&devApp);
    const std::string folder = Platform::instance()->writableFolder("VornTest");
    // Developer mode needs only a leading 1; what follows it is ignored.
    vorn::test::writeBytes(folder + "/devmode.txt", "1 and anything after");
    devApp.runScene(scene);
    calls.clear();
    EXPECT_TRUE(devApp.keyDown(vorn::KEY_F5));
    devApp.keyDown(vorn::KEY_F4);
    // In developer mode F5 reloads the scene instead of reaching keyDown, while F4 still reaches
    // it.
    EXPECT_EQ(calls, (std::vector<std::string>{"reload", "keyDown 6"}));
}

TEST_F(ApplicationTest, DeveloperModeNeedsALeadingOne) {
    const std::string folder = Platform::instance()->writableFolder("VornTest");
    // No text whose first byte is not the 1 turns developer mode on, and with no file at all it
    // stays off.
    for (const char* text : {" 1", "\xEF\xBB\xBF" "1", "0", "", "yes"}) {
        TestApp fresh;
        vorn::test::writeBytes(folder + "/devmode.txt", text);
        EXPECT_FALSE(fresh.isDevMode()) << text;
    }
    std::filesystem::remove(folder + "/devmode.txt");
    TestApp none;
    EXPECT_FALSE(none.isDevMode());
}

// A lock file that cannot be taken leaves the run unguarded against a
// second copy: the log says what stopped it, in words, and that the guard
// is off, in the folder's own log too.
TEST_F(ApplicationTest, ALockThatCannotBeTakenIsSaidInWordsWithTheGuardOff) {
    const std::string folder = Platform::instance()->writableFolder("VornTest");
    // A folder with the lock file's name makes taking the lock fail.
    std::filesystem::create_directory(folder + "/running.lock");
    const std::string line = "The lock " + folder +
                             "/running.lock could not be taken (It is a folder, not a file): the guard against a "
                             "second copy of the program on this folder is off in this run";
    vorn::test::LogCapture log;
    EXPECT_EQ(app.claimDataFolder(), Application::FolderClaim::Unguarded);
    // The line is logged once, and the same line is in the log file too.
    EXPECT_EQ(log.count(line), 1) << log.text();
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << vorn::test::readBytes(folder + "/log.txt");
}

// No folder, or one whose files cannot be named: the program is told why
// and never gets a folder elsewhere.
TEST_F(ApplicationTest, AFolderThatCannotBeHadOrNamedIsUnavailable) {
    vorn::test::TempDir root;
    vorn::test::TempDir work;
    std::filesystem::current_path(work.path());
    struct Case {
        std::size_t homeLength;
        const char* why;
    };
    // "/VornTest" takes 9 characters more, "/running.lock" 13: 4,095 are taken.
    for (const Case& c : {Case{4090, "/VornTest is a longer path than the system takes"},
                          Case{4080, "/VornTest would have longer paths than the system takes"}}) {
        // 4,090 + 9 = 4,099 is over 4,095, so the folder itself cannot be named. 4,080 + 9 = 4,089
        // fits, but + 13 = 4,102 does not, so its files cannot be named.
        const std::string home = vorn::test::pathOfLength(root.path(), c.homeLength);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        std::string why;
        EXPECT_EQ(app.claimDataFolder(&why), Application::FolderClaim::Unavailable) << c.homeLength;
        EXPECT_NE(why.find(home + c.why), std::string::npos) << why;
    }
    // No folder or file was made in the working folder instead.
    EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

TEST_F(ApplicationTest, FocusChangesSuspendAndResumeAudioOnce) {
    auto scene = runRecordingScene();
    auto* audio = vorn::AudioEngine::instance();
    // An activate while already active leaves audio running.
    app.activate(); // already active at start
    EXPECT_FALSE(audio->isSuspended());
    app.deactivate();
    app.deactivate();
    EXPECT_TRUE(audio->isSuspended());
    // The second deactivate changes nothing: the hook is called once.
    EXPECT_EQ(calls, (std::vector<std::string>{"onAppDeactivated"}));
    app.activate();
    EXPECT_FALSE(audio->isSuspended());
}

TEST_F(ApplicationTest, LosingTheFocusEndsHeldPressesAwayFromEveryNode) {
    desktop(1280, 1024);
    auto scene = runRecordingScene();
    // Full screen 1280 by 1024, where design = (window - (0, 32)) * 0.8.
    app.update(0.0f);
    app.mouseDown({100, 132}, vorn::BUTTON_LEFT);
    app.mouseDown({100, 132}, vorn::BUTTON_RIGHT);
    app.mouseMove({300, 332}, vorn::BUTTON_LEFT);
    // Deactivation ends both held buttons with releases and a move at a point below zero on both
    // axes, away from every node, before onAppDeactivated.
    app.deactivate();
    // The real releases, when they finally come, are not second ones.
    app.mouseUp({300, 332}, vorn::BUTTON_LEFT);
    app.mouseUp({300, 332}, vorn::BUTTON_RIGHT);
    app.mouseDown({10, 32}, vorn::BUTTON_LEFT);
    app.mouseUp({10, 32}, vorn::BUTTON_LEFT);
    EXPECT_EQ(calls, (std::vector<std::string>{"mouseDown 256", "mouseDown 257", "mouseMove 256", "mouseUp 256",
                                               "mouseUp 257", "mouseMove 256", "onAppDeactivated", "mouseDown 256",
                                               "mouseUp 256"}));
    ASSERT_EQ(scene->points.size(), 8u);
    // Points 3 to 5 are the releases and the move that deactivation sent.
    for (size_t i : {3u, 4u, 5u}) {
        EXPECT_LT(scene->points[i].x, 0.0f) << i;
        EXPECT_LT(scene->points[i].y, 0.0f) << i;
    }
}

// A scene with one button, routed as scenes route the pointer: hit testing,
// hover with its leave, and (for a widget that holds the pointer while
// pressed) the capture, which sends every move and the release to the
// widget until its release lets go. A click is a press on the button and a
// release over it.
class OneButtonScene : public vorn::Scene {
public:
    // captures chooses whether a press holds the pointer until its release.
    explicit OneButtonScene(bool captures) : captures_(captures) {}

    // While captured, a second press is ignored.
    bool mouseDown(const glm::vec2& p, vorn::eButtonName) override {
        if (captured || !over(p)) return false;
        pressed = true;
        captured = captures_;
        return true;
    }
    // A release counts as a click only after a press and only over the button. With capture held,
    // a release far away still ends the press.
    bool mouseUp(const glm::vec2& p, vorn::eButtonName) override {
        if (!captured && !over(p)) return false;
        captured = false;
        if (pressed && over(p)) ++clicks;
        pressed = false;
        return true;
    }
    bool mouseMove(const glm::vec2& p, vorn::eButtonName) override {
        if (captured) return true;
        // Leaving the button ends a press without a click.
        if (hovered && !over(p)) {
            hovered = false;
            pressed = false;
            ++leaves;
        }
        if (over(p)) hovered = true;
        return true;
    }

    bool pressed = false;
    bool hovered = false;
    bool captured = false;
    int clicks = 0;
    int leaves = 0;

private:
    // The button covers 100 to 300 across and 100 to 200 down, in design units.
    static bool over(const glm::vec2& p) { return p.x >= 100 && p.x <= 300 && p.y >= 100 && p.y <= 200; }
    bool captures_;
};

class FocusLossDuringPress : public ApplicationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FocusLossDuringPress, DoesNotClickTheButtonUnderThePointer) {
    desktop(1280, 1024); // full screen 1280 x 960 from y 32: design = (window - (0, 32)) * 0.8
    auto scene = std::make_shared<OneButtonScene>(GetParam());
    app.runScene(scene);
    app.update(0.0f);
    // (250 - 0) * 0.8 = 200 and (220 - 32) * 0.8 ≈ 150.
    const glm::vec2 onButton{250, 220}; // (200, 150) in design units
    app.mouseMove(onButton, vorn::BUTTON_LEFT);
    app.mouseDown(onButton, vorn::BUTTON_LEFT);
    app.deactivate();
    EXPECT_EQ(scene->clicks, 0);
    EXPECT_FALSE(scene->captured);
    EXPECT_FALSE(scene->pressed);
    // The move off every node that deactivation sends counts as a leave.
    EXPECT_EQ(scene->leaves, 1);

    // The player lets go over the button after the focus is back: that
    // release belongs to the press that was cut short.
    app.activate();
    app.mouseUp(onButton, vorn::BUTTON_LEFT);
    EXPECT_EQ(scene->clicks, 0);

    // Nothing is left stuck: the next press and release click.
    app.mouseMove(onButton, vorn::BUTTON_LEFT);
    app.mouseDown(onButton, vorn::BUTTON_LEFT);
    app.mouseUp(onButton, vorn::BUTTON_LEFT);
    EXPECT_EQ(scene->clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, FocusLossDuringPress, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "HoldingTheCapture" : "RoutedByHitTesting");
                         });

TEST_F(ApplicationTest, SetFullscreenWritesTheSettingOnlyOnAChange) {
    vorn::log("start");
    // The app starts full screen, so this call writes nothing.
    app.setFullscreen(true);
    EXPECT_TRUE(vorn::DataSource::get("@settings.fullscreen")->value().isNil());
    app.setFullscreen(false);
    const vorn::Value& v = vorn::DataSource::get("@settings.fullscreen")->value();
    EXPECT_EQ(v.type(), vorn::Value::BOOL);
    EXPECT_FALSE(v.asBool());
    EXPECT_FALSE(Platform::instance()->isFullscreen());
    // Only the call that changed the mode logged a line after "start".
    EXPECT_EQ(logLines(), (std::vector<std::string>{"--", "start", "Application::setFullscreen 0"}));
}

TEST_F(ApplicationTest, QuitRunsTheScenesQuitHook) {
    auto scene = runRecordingScene();
    app.quit();
    EXPECT_TRUE(app.isQuitRequested());
    // quit calls the running scene's onAppQuit.
    EXPECT_EQ(calls, (std::vector<std::string>{"onAppQuit"}));
}

// The back buffer of a large screen has the desktop's own pixels, so the
// scissor needs the letterbox offset and scale as the pointer does.
TEST_F(ApplicationTest, ClipFactorsAreTheInputFactorsOnALargeScreenToo) {
    desktop(1920, 1080);
    app.update(0.0f);
    // These match the pointer factors of the 1920 by 1080 case: offset 240 and scale 768 / 1080.
    EXPECT_EQ(app.clipOffset(), glm::vec2(240, 0));
    EXPECT_NEAR(app.clipScale().x, 0.7111111f, 1e-6);
    EXPECT_EQ(app.backBufferSize(), glm::vec2(1920, 1080));
    app.setFullscreen(false);
    // Windowed, the back buffer is the 1152 by 864 window.
    EXPECT_NEAR(app.backBufferSize().x, 1152.0f, 1e-3);
    EXPECT_NEAR(app.backBufferSize().y, 864.0f, 1e-3);
}

} // namespace
