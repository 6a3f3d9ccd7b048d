// Every test process gets a per-user folder of its own, so that logs and
// profiles written by a test never reach the real home folder, and the
// surroundings its tests need whoever starts it; and every
// test starts from the process's first state (see ProcessState.h), so that
// the tests pass run one by one or all in one process, in any order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "support/ProcessState.h"
#include "support/TempDir.h"

// After the headers above: Xlib defines macros (None, Bool) that they use as names.
#include <X11/Xlib.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto home = std::make_unique<vorn::test::TempDir>();
    const std::string data = home->file("data");
    const std::string cache = home->file("cache");
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(cache);
    setenv("HOME", home->path().c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    // What the tests need of their surroundings is set here, not left to
    // whoever starts the program: a message box with nobody to answer it
    // would wait for ever, a hardware driver would draw other pixels than
    // the probes expect, and a sound device would play aloud.
    setenv("VORN_HEADLESS", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Between tests the window layer lets go of the display, and an X
    // server started for the program alone (xvfb-run without -noreset)
    // resets once its last client has left, dropping whoever connects
    // meanwhile: the next test's window would find no display. The program
    // holds a connection of its own for its whole life, so the server never
    // resets under it. Without a display named, or with one that does not
    // answer, the tests go on as before and say so themselves.
    const char* display = std::getenv("DISPLAY");
    Display* held = display && *display ? XOpenDisplay(nullptr) : nullptr;
    testing::UnitTest::GetInstance()->listeners().Append(new vorn::test::ProcessStateReset(home->path(), cache));
    const int result = RUN_ALL_TESTS();
    if (held) XCloseDisplay(held);
    home.reset();
    return result;
}
