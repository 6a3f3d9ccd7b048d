// The whole run loop with the layer's window: passes, timing, input drained
// before each frame, the quit, and the failures that end it early.
#include "app/Application.h"
#include "app/MainLoop.h"
#include "core/Platform.h"
#include "services/User.h"
#include "services/UserManager.h"
#include "app/WindowWin.h"
#include "scene/Scene.h"

#include "platform/win32_console.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

class RecordingScene : public vorn::Scene {
public:
    explicit RecordingScene(std::vector<std::string>* calls) : calls_(calls) {}
    bool keyDown(int key) override {
        calls_->push_back("keyDown " + std::to_string(key));
        return true;
    }
    bool textInput(const std::string& text) override {
        calls_->push_back("text " + text);
        return true;
    }
    void draw() override { calls_->push_back("visit"); }
    void onAppQuit() override { calls_->push_back("onAppQuit"); }

private:
    std::vector<std::string>* calls_;
};

class LoopApp : public vorn::Application {
public:
    glm::vec2 designSize() override { return {1024, 768}; }
    std::string dataFolderName() override { return "VornTest"; }
    std::string windowTitle() override { return "Run loop test"; }
    void setup() override {
        calls.push_back("setup");
        runScene(std::make_shared<RecordingScene>(&calls));
        const HWND hwnd = vorn::WindowWin::handle();
        PostMessageW(hwnd, WM_KEYDOWN, 'A', 1);
        PostMessageW(hwnd, WM_CHAR, 0x16, 1); // Ctrl+V: not text
        PostMessageW(hwnd, WM_CHAR, 'a', 1);
    }
    void update(float dt) override {
        dts.push_back(dt);
        Application::update(dt);
        if (dts.size() == 3) quit();
    }

    std::vector<std::string> calls;
    std::vector<float> dts;
};

std::string logText() {
    return vorn::test::readBytes(std::string(std::getenv("XDG_DATA_HOME")) + "/VornTest/log.txt");
}

TEST(RunLoop, RunsPassesWithSteppedTimeUntilTheApplicationQuits) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    std::uint32_t now = 0xFFFFFFE0u; // wraps during the run
    vorn::Platform::instance()->setClockForTesting([&now] { return now += 16; });
    LoopApp app;
    EXPECT_EQ(vorn::runMainLoop(&app), 0);
    EXPECT_EQ(app.dts, (std::vector<float>{0.016f, 0.016f, 0.016f}));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"setup", "keyDown 30", "text a", "visit", "visit", "visit",
                                                   "onAppQuit", "onAppQuit"}));
    EXPECT_EQ(vorn::WindowWin::handle(), nullptr);
    EXPECT_NE(logText().find("Application::beforeRun()"), std::string::npos);
    vorn::Platform::instance()->setClockForTesting(nullptr);
}

// Changes the selected player's gold twice in its last frame: the second
// change waits for a frame that never comes.
class SavingApp : public LoopApp {
public:
    void setup() override {
        LoopApp::setup();
        vorn::UserManager::instance()->addUser("P1");
    }
    void update(float dt) override {
        LoopApp::update(dt);
        if (isQuitRequested()) {
            vorn::ResourceCounter& gold = vorn::UserManager::instance()->currentUser()->getResource("gold");
            gold.set(1);
            gold.set(2);
        }
    }
};

TEST(RunLoop, TheUsersFileIsSavedWhenTheRunEnds) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    SavingApp app;
    EXPECT_EQ(vorn::runMainLoop(&app), 0);
    const std::string saved =
        vorn::test::readBytes(std::string(std::getenv("XDG_DATA_HOME")) + "/VornTest/users.xml");
    EXPECT_NE(saved.find("<key>gold</key>\n        <integer>2</integer>"), std::string::npos) << saved;
}

// The termination path can end the process, so each run of it is a child
// process of its own. The child ends with kChecked only once every check
// passed: a child ended early by the path under test fails the test. Its
// files go to a folder the parent names (the child's own start would give
// it another), so that the parent can look at what a child left behind.
constexpr int kChecked = 42;

class RunLoopTermination : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The child runs this set-up too, and keeps what its parent chose.
        setenv("VORN_TEST_CHILD_DATA", home_.path().c_str(), 0);
        folder_ = std::getenv("VORN_TEST_CHILD_DATA");
    }
    void TearDown() override { unsetenv("VORN_TEST_CHILD_DATA"); }

    // In the child, before anything is written.
    void useTheParentsFolder() const { setenv("XDG_DATA_HOME", folder_.c_str(), 1); }

    std::string childFile(const std::string& name) const { return folder_ + "/VornTest/" + name; }

    vorn::test::TempDir home_;
    std::string folder_;
};

// Raises a termination request in its first frame; its second frame is as
// slow as a loaded machine makes one, far slower than the request takes to
// arrive. Only the request ends the run: a deadline guards against a
// request that never comes, and fails the checks.
class TerminatedApp : public LoopApp {
public:
    void setup() override {
        LoopApp::setup();
        vorn::UserManager::instance()->addUser("T1");
        started = std::chrono::steady_clock::now();
    }
    void update(float dt) override {
        vorn::Application::update(dt);
        if (++frames == 1) std::raise(SIGTERM);
        if (frames == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(120)) {
            neverCame = true;
            quit();
        }
    }
    int frames = 0;
    bool neverCame = false;
    std::chrono::steady_clock::time_point started;
};

std::string readIn(const std::string& path) { return vorn::test::readBytes(path); }

TEST_F(RunLoopTermination, ARequestEndsTheRunAsAQuitDoesAndSavesThePlayersHoweverSlowTheFrames) {
    EXPECT_EXIT(
        {
            useTheParentsFolder();
            TerminatedApp app;
            const int status = vorn::runMainLoop(&app);
            const std::string log = logText();
            const std::string saved = readIn(std::string(std::getenv("XDG_DATA_HOME")) + "/VornTest/users.xml");
            std::vector<std::string> failed;
            if (status != 0) failed.push_back("status " + std::to_string(status));
            if (app.neverCame) failed.push_back("the request never ended the run");
            if (app.calls.back() != "onAppQuit") failed.push_back("last call " + app.calls.back());
            if (log.find("Termination requested (control event 2)") == std::string::npos) failed.push_back("not logged");
            if (saved.find("<string>T1</string>") == std::string::npos) failed.push_back("not saved: " + saved);
            for (const std::string& f : failed) std::fprintf(stderr, "%s\n", f.c_str());
            std::_Exit(failed.empty() ? kChecked : 1);
        },
        ::testing::ExitedWithCode(kChecked), "");
    EXPECT_EQ(readIn(childFile("log.txt")).find("without saving"), std::string::npos);
}

// Its fifth frame changes the gold twice, raises a termination request and
// never ends: the first change is saved at once, the second waits for a
// frame that never comes.
class HungApp : public LoopApp {
public:
    void setup() override {
        LoopApp::setup();
        vorn::UserManager::instance()->addUser("H1");
    }
    void update(float dt) override {
        vorn::Application::update(dt);
        if (++frames < 5) return;
        vorn::ResourceCounter& gold = vorn::UserManager::instance()->currentUser()->getResource("gold");
        gold.set(5);
        gold.set(7);
        std::raise(SIGTERM);
        for (;;) pause();
    }
    int frames = 0;
};

TEST_F(RunLoopTermination, AMainLoopThatNeverAnswersEndsTheProcessWithAFailureAndSavesNothing) {
    EXPECT_EXIT(
        {
            useTheParentsFolder();
            vorn::MainLoop::setHangLimitForTesting(1000);
            HungApp app;
            vorn::runMainLoop(&app);
            std::_Exit(kChecked);
        },
        ::testing::ExitedWithCode(1), "");
    const std::string log = readIn(childFile("log.txt"));
    EXPECT_NE(log.find("Termination requested (control event 2)"), std::string::npos) << log;
    EXPECT_NE(log.find("it ends without saving"), std::string::npos) << log;
    // What was on disk stays, whole; the change that waited is not written.
    const std::string saved = readIn(childFile("users.xml"));
    EXPECT_NE(saved.find("<key>gold</key>\n        <integer>5</integer>"), std::string::npos) << saved;
}

// Its first frame raises a termination request and, once the request is
// being handed out, ends the process from inside the frame, as Xlib does
// when the display goes (an X server ended along with the game).
class ExitingApp : public LoopApp {
public:
    void update(float dt) override {
        vorn::Application::update(dt);
        std::raise(SIGTERM);
        while (!vornTerminationRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(3);
    }
};

// The request's watch ends with the process: it does not hold the exit
// until the main loop, which will never run again, has answered.
TEST_F(RunLoopTermination, AnExitDuringARequestEndsTheProcessAtOnce) {
    EXPECT_EXIT(
        {
            useTheParentsFolder();
            // Far past the wait below: only the end of the process ends the watch.
            vorn::MainLoop::setHangLimitForTesting(10 * 60 * 1000);
            // Ends a process held at its exit, and names it, long before ctest would.
            alarm(60);
            ExitingApp app;
            vorn::runMainLoop(&app);
            std::_Exit(kChecked);
        },
        ::testing::ExitedWithCode(3), "");
}

// Memory runs out in its second frame: a std::bad_alloc that nothing in
// the frame catches.
class OutOfMemoryApp : public LoopApp {
public:
    void update(float dt) override {
        vorn::Application::update(dt);
        if (++frames == 2) throw std::bad_alloc();
    }
    int frames = 0;
};

TEST_F(RunLoopTermination, MemoryThatRunsOutInAFrameEndsTheProcessWithAFailureSayingSo) {
    EXPECT_EXIT(
        {
            useTheParentsFolder();
            OutOfMemoryApp app;
            vorn::runMainLoop(&app);
            std::_Exit(kChecked);
        },
        ::testing::ExitedWithCode(1), "Error: out of memory in the main loop; the program ends");
    const std::string log = readIn(childFile("log.txt"));
    EXPECT_NE(log.find("Error: out of memory in the main loop; the program ends\r\n"), std::string::npos) << log;
}

class NoDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
};

TEST_F(NoDisplay, WithoutADesktopTheRunEndsWithAFailureStatus) {
    LoopApp app;
    EXPECT_EQ(vorn::runMainLoop(&app), 1);
    EXPECT_TRUE(app.calls.empty()) << "setup must not run";
    EXPECT_NE(logText().find("Error: no display to open the window on"), std::string::npos);
}

TEST_F(NoDisplay, AWindowThatCannotBeMadeEndsTheRunWithAFailureStatus) {
    vorn::Platform::instance()->setDesktopSizeForTesting({1280, 1024});
    LoopApp app;
    EXPECT_EQ(vorn::runMainLoop(&app), 1);
    EXPECT_TRUE(app.calls.empty()) << "setup must not run";
    EXPECT_NE(logText().find("Error: Can't create the game window."), std::string::npos);
    EXPECT_EQ(vorn::WindowWin::handle(), nullptr);
}

} // namespace
