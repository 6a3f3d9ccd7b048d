#include "app/Application.h"
#include "app/FrameTimeLog.h"
#include "scene/Scene.h"

#include "support/Fifo.h"
#include "support/HeadlessApp.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A screen outside every namespace, as the game's are.
class FrameLogScreen : public vorn::Scene {};

namespace {

// Sets the variable for one scope.
struct Variable {
    explicit Variable(const std::string& value) { setenv("VORN_FRAME_TIMES", value.c_str(), 1); }
    ~Variable() { unsetenv("VORN_FRAME_TIMES"); }
};

struct Line {
    double epoch = 0.0;
    double ms = -1.0;
    std::string screen;
};

std::vector<Line> linesOf(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    Line line;
    while (in >> line.epoch >> line.ms >> line.screen) lines.push_back(line);
    return lines;
}

double epochNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// What the measuring tools read: a line per frame with the moment, the
// interval from the frame before and the screen, written as it happens.
TEST(FrameTimeLog, WritesALinePerPresentedFrameWhenAskedTo) {
    vorn::test::TempDir folder;
    const std::string path = folder.file("frames.txt");
    vorn::test::HeadlessApp app;
    const double before = epochNow();
    {
        const Variable variable(path);
        vorn::FrameTimeLog frames;
        // The interval lies between what passed from just after the first
        // present to just before the second, and from just before the first
        // to just after the second, whatever the machine's speed.
        const auto outerStart = std::chrono::steady_clock::now();
        frames.presented(nullptr);
        const auto innerStart = std::chrono::steady_clock::now();
        app.runScene(std::make_shared<FrameLogScreen>());
        const auto innerEnd = std::chrono::steady_clock::now();
        frames.presented(app.runningScene().get());
        const auto outerEnd = std::chrono::steady_clock::now();
        // Readable before the log goes: a tool reads it while the game runs.
        const std::vector<Line> lines = linesOf(vorn::test::readBytes(path));
        ASSERT_EQ(lines.size(), 2u) << vorn::test::readBytes(path);
        EXPECT_EQ(lines[0].ms, 0.0);
        EXPECT_EQ(lines[0].screen, "-");
        // Written to the microsecond.
        constexpr double rounding = 0.0005;
        const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
        EXPECT_GE(lines[1].ms, ms(innerStart, innerEnd) - rounding);
        EXPECT_LE(lines[1].ms, ms(outerStart, outerEnd) + rounding);
        EXPECT_EQ(lines[1].screen, "FrameLogScreen");
        // The epoch is written to the microsecond: the clock the tool's own moments come from.
        EXPECT_GE(lines[0].epoch, before - 1.0);
        EXPECT_LE(lines[0].epoch, lines[1].epoch);
        EXPECT_LE(lines[1].epoch, epochNow() + 1.0);
    }
    app.runScene(nullptr);
}

TEST(FrameTimeLog, WritesNothingUnlessAskedAndSaysWhenItCannot) {
    vorn::test::TempDir folder;
    vorn::test::HeadlessApp app;
    {
        unsetenv("VORN_FRAME_TIMES");
        vorn::FrameTimeLog frames;
        frames.presented(app.runningScene().get());
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));

    vorn::test::LogCapture log;
    {
        const Variable variable(folder.file("no/such/folder/frames.txt"));
        vorn::FrameTimeLog frames;
        frames.presented(app.runningScene().get());
    }
    EXPECT_EQ(log.count("Frame times: can't write"), 1) << log.text();
}

// Only a regular file is written: a named pipe in its place would hold the
// start up until some tool read it, and a folder takes nothing.
TEST(FrameTimeLog, SomethingElseInPlaceOfTheFileIsSaidAndLeftAlone) {
    vorn::test::TempDir folder;
    const vorn::test::Fifo fifo(folder.file("pipe"));
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_directory(folder.file("folder"));
    vorn::test::HeadlessApp app;
    for (const std::string& path : {fifo.path(), folder.file("folder")}) {
        vorn::test::LogCapture log;
        EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
            const Variable variable(path);
            vorn::FrameTimeLog frames;
            frames.presented(app.runningScene().get());
        })) << path;
        EXPECT_EQ(log.count("Frame times: can't write " + path), 1) << log.text();
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("folder")));
}

} // namespace
