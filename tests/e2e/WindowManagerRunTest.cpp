// The real program under a window manager, as on every desktop (openbox
// and IceWM): full screen is the window manager's full-screen state (the
// whole screen, no frame), the window mode a framed window centred where
// the window's rectangle puts it and not kept above others, and
// Alt+Enter, or picking a player whose saved mode is the other one,
// switches between the two, the same every time. A game minimised from
// full screen comes back to it.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using vorn::test::centreOf;
using vorn::test::countLines;
using vorn::test::Manager;
using vorn::test::node;
using vorn::test::Nodes;
using vorn::test::Placement;
using vorn::test::Screenshot;

class WindowManagerRun : public vorn::test::ProgramRunTest, public ::testing::WithParamInterface<Manager> {
protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!vorn::test::installed(GetParam()))
            GTEST_SKIP() << "needs " << vorn::test::programOf(GetParam()) << " (scripts/setup.sh)";
        vorn::test::watch(display_);
        manager_ = std::make_unique<vorn::test::WindowManager>(screen_->name(), GetParam());
        // Before the program starts: SDL looks for a window manager once, as its video starts.
        ASSERT_TRUE(manager_->waitUntilRunning(display_))
            << vorn::test::programOf(GetParam()) << " never took the display";
    }

    void TearDown() override {
        ProgramRunTest::TearDown();
        manager_.reset();
    }

    // Ann plays full screen, Bob in a window; the one named is picked.
    void writePlayers(const std::string& selected) const {
        const auto record = [](const std::string& name, bool full) {
            return "<dict><key>name</key><string>" + name + "</string><key>fullscreen</key>" +
                   (full ? "<true/>" : "<false/>") + vorn::test::record::flag("welcomeTutorialShown") +
                   vorn::test::record::flag("albumTutorialShown") + "</dict>";
        };
        vorn::test::writeBytes(userFolder() + "/users.xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                               "<key>selected_user_name</key><string>" +
                                   selected + "</string>\n<key>users</key><array>" + record("Ann", true) +
                                   record("Bob", false) + "</array>\n</dict>\n</plist>\n");
    }

    Placement fullScreen() const {
        return {
            {0, 0, DisplayWidth(display_, DefaultScreen(display_)), DisplayHeight(display_, DefaultScreen(display_))},
            false,
            {"ABOVE", "FULLSCREEN"}};
    }
    // The window's client area on the 1280 x 1024 screen: 80 % of the
    // screen's height at the design's shape, inside an outer rectangle of a
    // 3-pixel frame and a 23-pixel caption centred on the screen.
    static Placement inAWindow() {
        const int width = 1280, height = 1024, clientWidth = 1024, clientHeight = 819;
        return {{(width - clientWidth - 6) / 2 + 3, (height - clientHeight - 29) / 2 + 26, clientWidth, clientHeight},
                true,
                {}};
    }

    bool altEnter(Window window) const {
        // Enter released while Alt is still down, as a person does it.
        return screen_->xdotool("windowfocus --sync " + std::to_string(window) +
                                " keydown alt keydown Return keyup Return keyup alt");
    }

    // Waits for the window to be placed so and shown; its placement then.
    Placement placedAs(Window window, const Placement& wanted) const {
        vorn::test::waitOnDisplay(display_, [&] {
            return vorn::test::placement(display_, window) == wanted && vorn::test::viewable(display_, window);
        });
        return vorn::test::placement(display_, window);
    }

    // Waits for the program to have switched to that mode that many times
    // in all, then for its window to be placed so; its placement then.
    Placement switchedTo(Window window, bool full, size_t times, const Placement& wanted) const {
        const std::string line = std::string("Application::setFullscreen ") + (full ? "1" : "0");
        EXPECT_TRUE(vorn::test::eventually([&] { return countLines(log(), line) >= times; })) << log();
        return placedAs(window, wanted);
    }

    // Starts the game for that player; its window, watched, and the map it
    // enters.
    void startOnTheMap(const std::string& player, Window& window, Nodes& map) {
        writePlayers(player);
        program_.start();
        window = waitForWindow();
        ASSERT_NE(window, 0u) << "no window titled Mahjong";
        vorn::test::watch(display_, window);
        map = waitTree("MapScene", "after entry");
        ASSERT_FALSE(map.empty()) << log();
    }

    std::unique_ptr<vorn::test::WindowManager> manager_;
};

TEST_P(WindowManagerRun, FullScreenAndTheWindowComeBackTheSameOnAltEnterAndAPlayerSwitch) {
    Window window = 0;
    Nodes map;
    ASSERT_NO_FATAL_FAILURE(startOnTheMap("Ann", window, map));
    ASSERT_EQ(DisplayWidth(display_, DefaultScreen(display_)), 1280) << "the window mode is worked out for 1280 x 1024";

    const Placement full = fullScreen();
    EXPECT_EQ(placedAs(window, full), full) << "at the start";
    for (size_t toggle = 1; toggle <= 4; ++toggle) {
        ASSERT_TRUE(altEnter(window));
        const bool nowFull = toggle % 2 == 0;
        const Placement wanted = nowFull ? full : inAWindow();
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
    EXPECT_EQ(switchedTo(window, false, 3, inAWindow()), inAWindow()) << "after picking Bob";

    // And Alt+Enter takes him to full screen like anyone.
    ASSERT_TRUE(altEnter(window));
    EXPECT_EQ(switchedTo(window, true, 3, full), full) << "after Bob's Alt+Enter";

    EXPECT_EQ(closeProgram(), 0);
    EXPECT_TRUE(player("Ann").get("fullscreen").asBool());
    EXPECT_TRUE(player("Bob").get("fullscreen").asBool());
    EXPECT_EQ(usersFile().get("selected_user_name").toString(), "Bob");
}

// The game starts in full screen; a player whose setting is the window
// mode has it in an ordinary window from the start.
TEST_P(WindowManagerRun, APlayerInWindowModeStartsInAnOrdinaryWindow) {
    Window window = 0;
    Nodes map;
    ASSERT_NO_FATAL_FAILURE(startOnTheMap("Bob", window, map));
    EXPECT_EQ(switchedTo(window, false, 1, inAWindow()), inAWindow());
    EXPECT_EQ(closeProgram(), 0);
}

// A player in full screen who switches to another program minimises the
// game, and picking its task brings it back as it was: in full screen,
// showing the map, with one change of focus each way, and taking clicks.
TEST_P(WindowManagerRun, AGameMinimisedInFullScreenComesBackAsItWas) {
    // The map's colours where the play button and the first level's disc are.
    constexpr std::uint32_t kPlayGreen = 0x59C04F;
    constexpr std::uint32_t kOpenGold = 0xF6BA3B;
    Window window = 0;
    Nodes map;
    ASSERT_NO_FATAL_FAILURE(startOnTheMap("Ann", window, map));
    const Placement full = fullScreen();
    ASSERT_EQ(placedAs(window, full), full);
    const glm::vec2 play = centreOf(node(map, "bottomRight/playButton")) + glm::vec2(-5, -17);
    const glm::vec2 levelOne = centreOf(node(map, "levelsDragbox/l1/b")) - glm::vec2(24, 0);
    const auto showsTheMap = [&](const Screenshot& shot) {
        return vorn::test::near(pixel(shot, play), kPlayGreen, 16) &&
               vorn::test::near(pixel(shot, levelOne), kOpenGold, 16);
    };
    expectScreen("before", showsTheMap);
    ASSERT_TRUE(waitForLog("focus gained\r\n")) << log();
    const size_t gained = countLines(log(), "focus gained");
    const size_t lost = countLines(log(), "focus lost");

    const std::string id = std::to_string(window);
    ASSERT_TRUE(screen_->xdotool("windowminimize " + id));
    EXPECT_TRUE(vorn::test::eventually([&] {
        return vorn::test::minimised(display_, window) && countLines(log(), "focus lost") > lost;
    })) << log();
    ASSERT_TRUE(screen_->xdotool("windowactivate " + id));
    EXPECT_EQ(placedAs(window, full), full) << "after the restore";
    EXPECT_TRUE(vorn::test::viewable(display_, window));
    expectScreen("restored", showsTheMap);

    ASSERT_TRUE(click(centreOf(node(map, "topLeft/playersButton"))));
    EXPECT_FALSE(waitTree("MapScene", "state users").empty()) << "the click did nothing";
    // The program has taken the click, which came after the restore: the
    // focus changes it had by then are all the restore brought.
    EXPECT_EQ(countLines(log(), "focus lost") - lost, 1u);
    EXPECT_EQ(countLines(log(), "focus gained") - gained, 1u);
    EXPECT_EQ(closeProgram(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowManagerRun,
                         ::testing::Values(Manager::Openbox, Manager::IceWM, Manager::Fluxbox),
                         vorn::test::NamedByManager());

} // namespace
