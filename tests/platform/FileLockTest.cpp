// A file opened for a program alone: a second such open fails, by this
// process or another, until the first handle is closed or its process ends
// (a kill -9 included); a program started meanwhile does not hold it.
#include "platform/win32.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

HANDLE openAlone(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

std::wstring asciiWide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Waits for a byte on the pipe; the deadline only stops a broken child from hanging the suite.
bool byteArrived(int fd) {
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, 60000) == 1 && read(fd, &c, 1) == 1;
}

TEST(FileLock, ASecondOpenForItselfFailsUntilTheFirstIsClosed) {
    vorn::test::TempDir dir;
    const std::wstring path = asciiWide(dir.file("running.lock"));
    const HANDLE first = openAlone(path);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(openAlone(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(CloseHandle(first));
    const HANDLE again = openAlone(path);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(again));

    EXPECT_EQ(openAlone(asciiWide(dir.file("no/such/folder/running.lock"))), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

// What stops a lock is said in words, not only as a number: a folder in
// the lock file's place, a folder missing on its path, a path longer than
// the system takes.
TEST(FileLock, WhatStopsItHasWords) {
    vorn::test::TempDir dir;
    std::filesystem::create_directory(dir.file("running.lock"));
    struct Case {
        const char* label;
        std::string path;
        DWORD error;
        const char* words;
    };
    for (const Case& c : {Case{"a folder in its place", dir.file("running.lock"), ERROR_DIRECTORY_NOT_SUPPORTED,
                               "It is a folder, not a file\r\n"},
                          Case{"a missing folder", dir.file("gone/running.lock"), ERROR_PATH_NOT_FOUND,
                               "A part of the path is missing or no folder\r\n"},
                          Case{"a path too long", dir.file(std::string(300, 'd') + "/running.lock"),
                               ERROR_FILENAME_EXCED_RANGE, "File name or path too long\r\n"}}) {
        EXPECT_EQ(openAlone(asciiWide(c.path)), INVALID_HANDLE_VALUE) << c.label;
        const DWORD error = GetLastError();
        EXPECT_EQ(error, c.error) << c.label;
        char text[256] = {};
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                       text, sizeof text, nullptr);
        EXPECT_EQ(std::string(text, n), c.words) << c.label;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("running.lock")));
}

// The holder is killed as a crash or a power cut would end it: the system
// lets go of the lock, and the next open takes it.
TEST(FileLock, AKilledHolderLeavesNoLockBehind) {
    vorn::test::TempDir dir;
    const std::wstring path = asciiWide(dir.file("running.lock"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (openAlone(path) == INVALID_HANDLE_VALUE) _exit(1);
        const char c = 'y';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    const bool holds = byteArrived(ready[0]);
    close(ready[0]);
    if (holds) {
        EXPECT_EQ(openAlone(path), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(holds) << "the child never took the lock";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const HANDLE after = openAlone(path);
    ASSERT_NE(after, INVALID_HANDLE_VALUE);
    CloseHandle(after);
}

// A program started while the lock is held (a web page opened, say) must
// not keep it once the holder lets go.
TEST(FileLock, AProgramStartedMeanwhileDoesNotHoldTheLock) {
    vorn::test::TempDir dir;
    const std::wstring path = asciiWide(dir.file("running.lock"));
    const HANDLE lock = openAlone(path);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    // Closed by the child's exec: until then the child holds what this process held.
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(input[0], 0);
        close(input[0]);
        close(input[1]);
        close(started[0]);
        // Waits until its input is closed.
        execl("/bin/sh", "sh", "-c", "read line", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(started[1]);
    char c = 0;
    EXPECT_EQ(read(started[0], &c, 1), 0);
    close(started[0]);
    ASSERT_TRUE(CloseHandle(lock));
    const HANDLE next = openAlone(path);
    EXPECT_NE(next, INVALID_HANDLE_VALUE);
    if (next != INVALID_HANDLE_VALUE) CloseHandle(next);
    close(input[1]);
    waitpid(child, nullptr, 0);
}

} // namespace
