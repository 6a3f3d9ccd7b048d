// The real program in surroundings a player's machine may give it: standard
// output and error closed, standard output a pipe whose reader has gone, a
// named pipe where one of its files should be, and hardly any file
// descriptors left. It must go on as usual (or, without a display, end and
// say what is really wrong), never stop, hang or die of it.
#include "ProgramRun.h"

#include "support/Fifo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

namespace {

using vorn::test::DataTree;
using vorn::test::eventually;
using vorn::test::Fifo;
using vorn::test::has;
using vorn::test::ProgramRun;
namespace record = vorn::test::record;

class SurroundingsRun : public vorn::test::ProgramRunTest {
protected:
    // Ann goes straight to the map, with nothing to show her first.
    void startForTheMap() {
        writeAnn(record::flag("welcomeTutorialShown") + record::flag("albumTutorialShown"));
        program_.start();
    }

    // Whether the map came; false as soon as the program has ended instead.
    bool mapShown() {
        eventually([&] { return !tree("MapScene", "after entry").empty() || program_.hasEnded(); });
        return !program_.hasEnded() && !tree("MapScene", "after entry").empty();
    }

    // The map answers the player, and closing the window ends the run as
    // usual: nothing else ended it or asked it to end.
    void expectAnOrdinaryEnd() {
        EXPECT_EQ(closeProgram(), 0) << log();
        EXPECT_FALSE(has(log(), "Termination requested")) << log();
    }
};

// Started as "mahjong >&- 2>&-": what it logs to standard output and
// error goes nowhere, and nothing it opens afterwards is taken for them.
TEST_F(SurroundingsRun, ClosedStandardOutputAndErrorStopNothing) {
    program_.setStreams(ProgramRun::Streams::Closed);
    startForTheMap();
    ASSERT_TRUE(mapShown()) << log();
    // Their numbers were never handed to a file or pipe of the program's
    // own, where its log lines would have gone.
    for (const int fd : {1, 2}) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(
            "/proc/" + std::to_string(program_.pid()) + "/fd/" + std::to_string(fd), error);
        EXPECT_EQ(target.string(), "/dev/null") << "standard stream " << fd;
    }
    expectAnOrdinaryEnd();
}

// Standard output a pipe whose reader has gone, as "mahjong | head -1"
// leaves it: each log line fails to reach it, and the log file goes on.
TEST_F(SurroundingsRun, AStandardOutputWhoseReaderLeftStopsNothing) {
    program_.setStreams(ProgramRun::Streams::ReaderGone);
    startForTheMap();
    ASSERT_TRUE(mapShown()) << "ended with status " << program_.waitForExit() << "\n" << program_.errorOutput();
    expectAnOrdinaryEnd();
}

// A named pipe in place of a file the program opens: it counts as a file
// that cannot be opened, and nothing waits for the pipe's other end.
struct PipeCase {
    const char* label;
    const char* file;
    const char* logged; // "" when nothing is said
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.file; }

class NamedPipeRun : public SurroundingsRun, public testing::WithParamInterface<PipeCase> {};

TEST_P(NamedPipeRun, IsNoFileAndNothingWaitsForIt) {
    DataTree tree;
    const Fifo fifo(tree.free(GetParam().file));
    ASSERT_TRUE(fifo.made());
    program_.setWorkingDirectory(tree.path());
    startForTheMap();
    ASSERT_TRUE(mapShown()) << log();
    EXPECT_TRUE(has(log(), GetParam().logged)) << log();
    expectAnOrdinaryEnd();
}

INSTANTIATE_TEST_SUITE_P(
    SurroundingsRun, NamedPipeRun,
    testing::Values(PipeCase{"Music", "data/music/menu.ogg", "Music data/music/menu.ogg can't be opened; it stays silent"},
                    PipeCase{"Sound", "data/sounds/click.ogg", "Sound data/sounds/click.ogg can't be opened; it stays silent"},
                    PipeCase{"Icon", "data/icons/101.png", ""},
                    PipeCase{"Picture", "data/gfx/ui/hud_bar.png", "File not found: data/gfx/ui/hud_bar.png"}),
    [](const testing::TestParamInfo<PipeCase>& param) { return std::string(param.param.label); });

// With six file descriptors allowed (ulimit -n 6), too few are left to
// reach the display. The run ends with status 1, and what it says is that,
// once, not that no display server answers.
TEST_F(SurroundingsRun, TooFewFileDescriptorsForTheDisplayAreNamedAsTheReason) {
    program_.setStreams(ProgramRun::Streams::Apart);
    program_.setFileLimit(6);
    startForTheMap();
    EXPECT_EQ(program_.waitForExit(), 1) << program_.errorOutput();
    const std::string errors = program_.errorOutput();
    EXPECT_TRUE(has(errors, "Error: No display to open the game window on. (the display connection could not be "
                            "opened: Too many open files, "))
        << errors;
    EXPECT_FALSE(has(errors, "display server")) << errors;
}

} // namespace
