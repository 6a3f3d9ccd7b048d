// What every test program sets of its surroundings itself (support/TestMain.cpp),
// whoever starts it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kSet[] = {"VORN_HEADLESS", "LIBGL_ALWAYS_SOFTWARE", "SDL_AUDIODRIVER"};

std::string surroundings() {
    std::string seen;
    for (const char* name : kSet) {
        const char* value = std::getenv(name);
        seen += std::string(name) + "=" + (value ? value : "(unset)") + " ";
    }
    return seen;
}

// Started by hand with nothing but a display, a test program would wait for
// ever in a message box that nobody answers, draw with another driver than
// the one the probes expect, and play aloud. The CI script sets all three
// itself, so only a start without them shows what the main sets: here the
// program starts again, as a death test does, with none of them.
TEST(TestSurroundings, TheMainSetsWhatTheTestsNeedWhoeverStartsTheProgram) {
    // Read where the test starts: in the program started again, after its
    // main has run and before the lines below take them away again.
    const std::string seen = surroundings();
    for (const char* name : kSet) unsetenv(name);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", seen.c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "VORN_HEADLESS=1 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy ");
}

} // namespace
