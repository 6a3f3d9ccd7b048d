// The real program started where no window can be opened: DISPLAY names an
// X server that is not there. It must end at once with status 1 and say
// why, once on standard error and in its log, rather than run unseen.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

using vorn::test::has;
using vorn::test::ProgramRun;

// A display number with no server behind it on this machine.
std::string absentDisplay() {
    for (int n = 987; n < 1087; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) return ":" + std::to_string(n);
    }
    return "";
}

TEST(NoDisplayRun, EndsWithStatusOneAndSaysWhy) {
    const std::string display = absentDisplay();
    ASSERT_FALSE(display.empty()) << "every display number tried has a server";
    // Nor a Wayland compositor to fall back on.
    if (std::getenv("WAYLAND_DISPLAY")) unsetenv("WAYLAND_DISPLAY");
    vorn::test::TempDir home;
    ProgramRun program;
    program.setDisplay(display);
    program.setDataHome(home.path().string());
    program.setStreams(ProgramRun::Streams::Apart);
    program.start();
    // A run that draws unseen never ends by itself; the deadline ends the wait.
    const int status = program.waitForExit();
    const std::string errors = program.errorOutput();
    EXPECT_EQ(status, 1) << errors;
    EXPECT_TRUE(has(errors, "Error: No display to open the game window on. (no display server answers: DISPLAY=\"" +
                                display + "\", WAYLAND_DISPLAY=\"\")\n"))
        << errors;
    // Said once: no other line of its own about the display.
    std::size_t mentions = 0;
    std::istringstream text(errors);
    for (std::string line; std::getline(text, line);) {
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::tolower(c); });
        mentions += has(line, "display");
    }
    EXPECT_EQ(mentions, 1u) << errors;
    EXPECT_TRUE(has(program.log(), "Error: no display to open the window on")) << program.log();
    EXPECT_FALSE(has(program.log(), "first frame presented")) << program.log();
}

} // namespace
