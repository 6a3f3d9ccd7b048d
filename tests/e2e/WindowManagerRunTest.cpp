// The real program under a window manager, as on every desktop: full
// screen is the window manager's full-screen state (the whole screen, no
// frame), the window mode a framed window centred where the window's
// rectangle puts it, and Alt+Enter, or picking a player whose saved mode is
// the other one, switches between the two, the same every time.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vorn::test::centreOf;
using vorn::test::countLines;
using vorn::test::node;
using vorn::test::Nodes;
using vorn::test::Placement;

class WindowManagerRun : public vorn::test::ProgramRunTest {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (std::system("command -v openbox >/dev/null") != 0) GTEST_SKIP() << "needs openbox (scripts/setup.sh)";
        vorn::test::watch(display_);
        manager_ = std::make_unique<vorn::test::WindowManager>(screen_->name());
        // Before the program starts: SDL looks for a window manager once, as its video starts.
        ASSERT_TRUE(manager_->waitUntilRunning(display_)) << "openbox never took the display";
    }

    void TearDown() override {
        ProgramRunTest::TearDown();
        manager_.reset();
    }

    bool altEnter(Window window) const {
        // Enter released while Alt is still down, as a person does it.
        return screen_->xdotool("windowfocus --sync " + std::to_string(window) +
                                " keydown alt keydown Return keyup Return keyup alt");
    }

    // Waits for the program to have switched to that mode that many times
    // in all, then for its window to be placed so; its placement then.
    Placement switchedTo(Window window, bool full, size_t times, const Placement& wanted) const {
        const std::string line = std::string("Application::setFullscreen ") + (full ? "1" : "0");
        EXPECT_TRUE(vorn::test::eventually([&] { return countLines(log(), line) >= times; })) << log();
        vorn::test::waitOnDisplay(display_, [&] { return vorn::test::placement(display_, window) == wanted; });
        return vorn::test::placement(display_, window);
    }

    std::unique_ptr<vorn::test::WindowManager> manager_;
};

TEST_F(WindowManagerRun, FullScreenAndTheWindowComeBackTheSameOnAltEnterAndAPlayerSwitch) {
    // Ann plays full screen, Bob in a window; Ann is the one picked.
    const auto record = [](const std::string& name, bool full) {
        return "<dict><key>name</key><string>" + name + "</string><key>fullscreen</key>" +
               (full ? "<true/>" : "<false/>") + vorn::test::record::flag("welcomeTutorialShown") +
               vorn::test::record::flag("albumTutorialShown") + "</dict>";
    };
    vorn::test::writeBytes(userFolder() + "/users.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                           "<key>selected_user_name</key><string>Ann</string>\n<key>users</key><array>" +
                               record("Ann", true) + record("Bob", false) + "</array>\n</dict>\n</plist>\n");
    program_.start();
    const Window window = waitForWindow();
    ASSERT_NE(window, 0u) << "no window titled Mahjong";
    vorn::test::watch(display_, window);
    const Nodes map = waitTree("MapScene", "after entry");
    ASSERT_FALSE(map.empty()) << log();

    const int width = DisplayWidth(display_, DefaultScreen(display_));
    const int height = DisplayHeight(display_, DefaultScreen(display_));
    ASSERT_EQ(width, 1280) << "the client area below is worked out for a 1280 x 1024 screen";
    const Placement full{{0, 0, width, height}, false, {"ABOVE", "FULLSCREEN"}};
    // The window's client area: 80 % of the screen's height at the design's
    // shape, inside an outer rectangle of a 3-pixel frame and a 23-pixel
    // caption centred on the screen.
    const int clientWidth = 1024, clientHeight = 819;
    const Placement inAWindow{
        {(width - clientWidth - 6) / 2 + 3, (height - clientHeight - 29) / 2 + 26, clientWidth, clientHeight},
        true,
        {}};

    vorn::test::waitOnDisplay(display_, [&] { return vorn::test::placement(display_, window) == full; });
    EXPECT_EQ(vorn::test::placement(display_, window), full) << "at the start";
    for (size_t toggle = 1; toggle <= 4; ++toggle) {
        ASSERT_TRUE(altEnter(window));
        const bool nowFull = toggle % 2 == 0;
        const Placement& wanted = nowFull ? full : inAWindow;
        ASSERT_EQ(switchedTo(window, nowFull, (toggle + 1) / 2, wanted), wanted) << "after Alt+Enter " << toggle;
    }

    // Picking Bob in the player list puts the game in his window mode.
    ASSERT_TRUE(click(centreOf(node(map, "topLeft/playersButton"))));
    const Nodes players = waitTree("MapScene", "state users");
    ASSERT_FALSE(players.empty()) << log();
    glm::vec2 bob{-1.0f, -1.0f};
    const auto entries = players.find("usersPopup/userList/text");
    ASSERT_NE(entries, players.end()) << log();
    for (const std::string& entry : entries->second) {
        if (vorn::test::textOf(entry) == "Bob") bob = centreOf(entry);
    }
    ASSERT_GT(bob.x, 0.0f) << "Bob is not in the list";
    ASSERT_TRUE(click(bob));
    EXPECT_EQ(switchedTo(window, false, 3, inAWindow), inAWindow) << "after picking Bob";

    // And Alt+Enter takes him to full screen like anyone.
    ASSERT_TRUE(altEnter(window));
    EXPECT_EQ(switchedTo(window, true, 3, full), full) << "after Bob's Alt+Enter";

    EXPECT_EQ(closeProgram(), 0);
    EXPECT_TRUE(player("Ann").get("fullscreen").asBool());
    EXPECT_TRUE(player("Bob").get("fullscreen").asBool());
    EXPECT_EQ(usersFile().get("selected_user_name").toString(), "Bob");
}

} // namespace
