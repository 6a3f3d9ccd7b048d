// When a wait for the program gives up: a program that gets on is given
// more time, but a wait never runs past three times its patience, so that a
// test whose program logs on without doing what is awaited still names its
// failed check long before ctest would end the whole test.
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using vorn::test::WaitDeadline;
using Clock = WaitDeadline::Clock;
using std::chrono::milliseconds;

TEST(WaitDeadline, RunsOnWhileTheProgramGetsOnUpToThreeTimesItsPatience) {
    const Clock::time_point start{};
    const milliseconds patience{10000};
    struct Case {
        const char* label;
        std::vector<milliseconds> progress; // when the program got on, from the start
        milliseconds givesUpAt;
    };
    std::vector<milliseconds> always;
    for (milliseconds at{0}; at < 10 * patience; at += milliseconds{500}) always.push_back(at);
    const Case cases[] = {
        {"never gets on", {}, patience},
        {"gets on once, midway", {milliseconds{5000}}, milliseconds{15000}},
        {"gets on twice", {milliseconds{5000}, milliseconds{14000}}, milliseconds{24000}},
        {"gets on until just before the cap",
         {milliseconds{5000}, milliseconds{14000}, milliseconds{23000}, milliseconds{29000}},
         3 * patience},
        {"logs on for ever", always, 3 * patience},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WaitDeadline deadline(start, patience);
        // Looked at every 100 ms, as the wait does every 20 ms.
        milliseconds gaveUp{-1};
        auto next = c.progress.begin();
        for (milliseconds at{0}; at <= 10 * patience; at += milliseconds{100}) {
            while (next != c.progress.end() && *next <= at) deadline.progressed(start + *next++);
            if (deadline.passed(start + at)) {
                gaveUp = at;
                break;
            }
        }
        EXPECT_EQ(gaveUp.count(), c.givesUpAt.count());
    }
}

} // namespace
