// Files opened by name that must be plain files: whatever else stands in
// their place (a named pipe, a device, a folder) is refused at once, and
// no reader of the layer ever waits for a named pipe's other end.
#include "platform/bass.h"
#include "platform/bass_mixer.h"
#include "platform/d3d9_program_cache.h"
#include "platform/regular_file.h"
#include "platform/win32.h"

#include "support/Fifo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using vorn::test::Fifo;
using vorn::test::readBytes;
using vorn::test::TempDir;
using vorn::test::writeBytes;

// A folder holding what may stand where a file is named: a folder and a
// named pipe.
class RegularFile : public ::testing::Test {
protected:
    // An ASSERT failing here skips the test body, so no case runs without its named pipe.
    void SetUp() override {
        std::filesystem::create_directory(dir.file("folder"));
        ASSERT_TRUE(fifo.made());
    }

    TempDir dir;
    // Declared after dir, so it is built inside the folder that already exists and is destroyed
    // before that folder goes.
    Fifo fifo{dir.file("pipe")};
};

// A missing file gives ENOENT, a folder EISDIR, and a named pipe or device EINVAL. Each open runs
// under runsWithoutWaiting, so an open that blocks on the pipe fails the check instead of hanging
// the suite.
TEST_F(RegularFile, OnlyARegularFileIsOpenedForReading) {
    writeBytes(dir.file("plain"), "abc");

    struct Case {
        const char* label;
        std::string path;
        int error;
    };
    for (const Case& c : {Case{"missing", dir.file("missing"), ENOENT}, Case{"folder", dir.file("folder"), EISDIR},
                          Case{"named pipe", fifo.path(), EINVAL}, Case{"device", "/dev/null", EINVAL}}) {
        int fd = 0;
        int error = 0;
        // Starts at -1 so the check can show that a refused open leaves size untouched.
        long long size = -1;
        EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
            fd = vornOpenRegularFile(c.path.c_str(), &size);
            error = errno;
        })) << c.label;
        EXPECT_EQ(fd, -1) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
        EXPECT_EQ(size, -1) << c.label;
        // Closes only a descriptor that opened against expectation, so a failing case leaks
        // nothing.
        if (fd >= 0) close(fd);
    }

    long long size = -1;
    const int fd = vornOpenRegularFile(dir.file("plain").c_str(), &size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, 3);
    // Open, it reads as any file does: blocking, and kept from started programs.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    close(fd);
    FILE* stream = vornOpenRegularFileStream(dir.file("plain").c_str());
    ASSERT_NE(stream, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream), 3u);
    EXPECT_STREQ(bytes, "abc");
    std::fclose(stream);
}

TEST_F(RegularFile, WritingMakesEmptiesOrAppendsAndRefusesWhatIsNoFile) {
    const std::string path = dir.file("log.txt");
    // Writes "new", appends "+" twice giving "new++", then a write without append empties the file
    // first, leaving "new".
    for (const bool append : {false, true, true, false}) {
        FILE* file = vornOpenRegularFileForWriting(path.c_str(), append);
        ASSERT_NE(file, nullptr);
        std::fputs(append ? "+" : "new", file);
        std::fclose(file);
    }
    EXPECT_EQ(readBytes(path), "new");
    // An append open with nothing written must leave the contents as they are.
    FILE* again = vornOpenRegularFileForWriting(path.c_str(), true);
    ASSERT_NE(again, nullptr);
    std::fclose(again);
    EXPECT_EQ(readBytes(path), "new");

    struct Case {
        const char* label;
        std::string path;
        bool reader;
        int error;
    };
    // A pipe nobody reads gives ENXIO and one being read gives EINVAL; both are refused, and
    // neither may wait.
    for (const Case& c : {Case{"folder", dir.file("folder"), false, EISDIR},
                          Case{"named pipe nobody reads", fifo.path(), false, ENXIO},
                          Case{"named pipe someone reads", fifo.path(), true, EINVAL}}) {
        // Opened without blocking, so the test's own reader cannot hang on the pipe before the
        // call under test runs.
        const int reader = c.reader ? open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        FILE* file = nullptr;
        int error = 0;
        EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
            file = vornOpenRegularFileForWriting(c.path.c_str(), true);
            error = errno;
        })) << c.label;
        EXPECT_EQ(file, nullptr) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
        if (file) std::fclose(file);
        if (reader >= 0) close(reader);
    }
}

// Each of the layer's own readers meets a named pipe where its file should
// be: it fails as for a missing file, and at once.
TEST(RegularFileReaders, NoReaderOfTheLayerWaitsForANamedPipe) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "data" / "icons");
    // The pipe stands at data/icons/7.png under the working folder set below, matching the number
    // the icon case asks for.
    Fifo fifo(dir.file("data/icons/7.png"));
    ASSERT_TRUE(fifo.made());
    // Restored at the end so later tests in the same process resolve relative paths as before.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    struct Case {
        const char* label;
        std::function<bool()> fails;
    };
    const Case cases[] = {
        {"sound decoded whole",
         [&] {
             // Starts as BASS_OK, so only a call that sets the file-open error passes.
             int error = BASS_OK;
             return !bass::decodeFile(fifo.path(), 44100, &error) && error == BASS_ERROR_FILEOPEN;
         }},
        {"music stream",
         [&] {
             int error = BASS_OK;
             return !bass::streamSource(fifo.path(), 44100, &error) && error == BASS_ERROR_FILEOPEN;
         }},
        {"kept shader program", [&] { return !d3d9gl::readProgramCache(fifo.path(), 1); }},
        {"window icon",
         [&] {
             return LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(7), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR) ==
                    nullptr;
         }},
    };
    for (const Case& c : cases) {
        bool failed = false;
        // Both must hold: the reader returned without waiting on the pipe, and it reported
        // failure.
        EXPECT_TRUE(fifo.runsWithoutWaiting([&] { failed = c.fails(); })) << c.label << " waited for the pipe";
        EXPECT_TRUE(failed) << c.label;
    }
    std::filesystem::current_path(previous);
}

} // namespace
