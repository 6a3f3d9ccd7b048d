#include "app/Application.h"
#include "core/Log.h"
#include "core/Platform.h"

#include "support/Fifo.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class FolderApp : public vorn::Application {
public:
    glm::vec2 designSize() override { return {1024, 768}; }
    std::string dataFolderName() override { return "VoyaluneMahjong"; }
    void setup() override {}
};

// Its folder-name hook logs, as a game's may while it works out the name.
class ChattyFolderApp : public FolderApp {
public:
    std::string dataFolderName() override {
        vorn::log("choosing the data folder");
        return FolderApp::dataFolderName();
    }
};

std::string logPath() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/VoyaluneMahjong/log.txt";
}

// Splits the file at CR LF and checks that nothing else ends a line.
std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "unterminated last line";
        if (end == std::string::npos) break;
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Standard output is a pipe of the test's own while the object lives,
// read only when the test says so, as a paused terminal or a reader that
// stopped reading would leave it.
class UnreadStandardOutput {
public:
    UnreadStandardOutput() {
        vorn::Logger::flushStandardOutput();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int ends[2] = {-1, -1};
        made_ = saved_ >= 0 && pipe2(ends, O_CLOEXEC) == 0;
        if (!made_) return;
        readEnd_ = ends[0];
        made_ = dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
        close(ends[1]);
    }
    ~UnreadStandardOutput() {
        // Whatever the log still writes is read, so that nothing of it
        // reaches the real standard output: a flush ends when the writer is
        // done or the pipe full, and only in the first case is nothing left.
        if (made_) {
            do vorn::Logger::flushStandardOutput();
            while (readWhatIsThere());
        }
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
        if (readEnd_ >= 0) close(readEnd_);
    }
    UnreadStandardOutput(const UnreadStandardOutput&) = delete;
    UnreadStandardOutput& operator=(const UnreadStandardOutput&) = delete;

    bool made() const { return made_; }

    // Reads on until what came holds the condition; the deadline only ends
    // a broken run. Everything read so far.
    const std::string& readUntil(const std::function<bool(const std::string&)>& condition, double seconds = 30.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!condition(text_) && std::chrono::steady_clock::now() < deadline) {
            pollfd in{readEnd_, POLLIN, 0};
            if (poll(&in, 1, 20) != 1) continue;
            char chunk[65536];
            const ssize_t n = read(readEnd_, chunk, sizeof chunk);
            if (n > 0) text_.append(chunk, static_cast<size_t>(n));
        }
        return text_;
    }

    // A reader that falls behind, on a thread of its own: at most 4 KB
    // every 100 ms until told to stop; then the rest is readAll().
    void readInBursts(const std::atomic<bool>& stop) {
        while (!stop) {
            pollfd in{readEnd_, POLLIN, 0};
            if (poll(&in, 1, 0) == 1) {
                char chunk[4096];
                const ssize_t n = read(readEnd_, chunk, sizeof chunk);
                if (n > 0) text_.append(chunk, static_cast<size_t>(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Everything there is now, with what was read before.
    const std::string& readAll() {
        readWhatIsThere();
        return text_;
    }

private:
    // Whether there was anything.
    bool readWhatIsThere() {
        bool any = false;
        for (;;) {
            pollfd in{readEnd_, POLLIN, 0};
            if (poll(&in, 1, 0) != 1) return any;
            char chunk[65536];
            const ssize_t n = read(readEnd_, chunk, sizeof chunk);
            if (n <= 0) return any;
            text_.append(chunk, static_cast<size_t>(n));
            any = true;
        }
    }

    int saved_ = -1;
    int readEnd_ = -1;
    bool made_ = false;
    std::string text_;
};

// Runs the action on a thread of its own; true when it came back by itself
// before the deadline, which only keeps a broken run from hanging the test.
// Afterwards the output is read until the action has come back.
bool returnsWhileUnread(UnreadStandardOutput& out, const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        action();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool byItself = done;
    out.readUntil([&](const std::string&) { return done.load(); }, 600);
    worker.join();
    return byItself;
}

} // namespace

TEST(Log, FileStartsWithDashesAfterRegistrationAndKeepsCallOrder) {
    vorn::log("before %d", 1); // no application yet: standard output only
    FolderApp app;
    vorn::Application::setInstance(&app);
    vorn::log("first %s", "line");
    vorn::log("%s", "");
    vorn::log("third");
    const auto lines = crlfLines(vorn::test::readBytes(logPath()));
    EXPECT_EQ(lines, (std::vector<std::string>{"--", "first line", "", "third"}));
    vorn::Application::setInstance(nullptr);
}

// The first message creates the logger; the file is set up on that
// message's write, where a hook that logs finds a finished logger.
TEST(Log, FolderHookThatLogsOnTheFirstMessageDoesNotHang) {
    ChattyFolderApp app;
    vorn::Application::setInstance(&app);
    const std::string out = vorn::test::captureLog([] { vorn::log("first"); });
    EXPECT_EQ(out, "first\nchoosing the data folder\n");
    EXPECT_EQ(crlfLines(vorn::test::readBytes(logPath())), (std::vector<std::string>{"--", "first"}));
    vorn::Application::setInstance(nullptr);
}

// A named pipe in the file's place would hold every thread that logs until
// something read it: the log goes on, to standard output alone.
TEST(Log, ANamedPipeWhereTheFileShouldBeHoldsNobodyUp) {
    FolderApp app;
    vorn::Application::setInstance(&app);
    const std::filesystem::path path = logPath();
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    const vorn::test::Fifo fifo(path.string());
    ASSERT_TRUE(fifo.made());
    std::string out;
    EXPECT_TRUE(fifo.runsWithoutWaiting([&] {
        out = vorn::test::captureLog([] {
            vorn::log("first");
            vorn::log("second");
        });
    }));
    EXPECT_EQ(out, "first\nsecond\n");
    vorn::Application::setInstance(nullptr);
}

TEST(Log, OverlongMessageIsCutNotOverrun) {
    FolderApp app;
    vorn::Application::setInstance(&app);
    const std::string big(100000, 'x');
    vorn::log("%s", big.c_str());
    const auto lines = crlfLines(vorn::test::readBytes(logPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].size(), 65535u);
    vorn::Application::setInstance(nullptr);
}

TEST(LogThreaded, ThreeThreadsWriteWholeLines) {
    FolderApp app;
    vorn::Application::setInstance(&app);
    constexpr int perThread = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) vorn::log("thread %d message %04d %s", t, i, "payload-payload-payload");
        });
    }
    for (auto& th : threads) th.join();

    const auto lines = crlfLines(vorn::test::readBytes(logPath()));
    ASSERT_EQ(lines.size(), 1u + 3 * perThread);
    EXPECT_EQ(lines[0], "--");
    std::set<std::string> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        int thread = -1, number = -1;
        char tail[64] = {};
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "thread %d message %d %63s", &thread, &number, tail), 3) << lines[i];
        EXPECT_STREQ(tail, "payload-payload-payload");
        seen.insert(lines[i]);
    }
    EXPECT_EQ(seen.size(), 3u * perThread);
    vorn::Application::setInstance(nullptr);
}

// Children forked while another thread logs, as tests fork and SDL's
// message box does: a child has only the thread that forked, no writer and
// nobody waiting on the writer's condition variables, whose state still
// counts them. Its own lines must stop neither it nor its parent.
// (Not under the sanitizers: their allocators are not made for a fork
// while another thread allocates, and ThreadSanitizer ends a child that
// starts a thread after such a fork.)
TEST(Log, ChildrenForkedWhileAnotherThreadLogsLogAndEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not survive a fork while another thread allocates";
#endif
    // Standard output on /dev/null meanwhile: the chatter is many lines.
    vorn::Logger::flushStandardOutput();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(saved, 0);
    ASSERT_GE(null, 0);
    dup2(null, STDOUT_FILENO);
    close(null);
    std::atomic<bool> stop{false};
    std::thread chatter([&] {
        while (!stop) vorn::log("logged beside the forks");
    });
    std::string failed;
    for (int i = 0; i < 20 && failed.empty(); ++i) {
        const pid_t child = fork();
        if (child == -1) {
            failed = "no fork";
            break;
        }
        if (child == 0) {
            for (int n = 0; n < 3; ++n) vorn::log("logged in the child");
            vorn::Logger::flushStandardOutput();
            _exit(0);
        }
        // The deadline only ends a broken run.
        int status = -1;
        pid_t ended = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (ended != child) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            failed = "child " + std::to_string(i) + " hung in the log";
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            failed = "child " + std::to_string(i) + " ended with " + std::to_string(status);
        }
    }
    stop = true;
    chatter.join();
    vorn::Logger::flushStandardOutput();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(failed, "");
}

// Nobody reads standard output: far more is logged than the pipe and the
// log's queue hold, and logging goes on without waiting; log.txt keeps
// every line. Once the reader comes back, what reached it is whole lines in
// order, and where lines were missed one line says how many, so that every
// line is either there or counted. (Standard output is the pipe meanwhile,
// gtest's own words included: the checks come after.)
TEST(LogThreaded, AStandardOutputNobodyReadsHoldsNobodyUpAndTheLinesMissedAreCounted) {
    FolderApp app;
    vorn::Application::setInstance(&app);
    constexpr int kLines = 3000;
    const std::string padding(1000, 'x');
    const std::string gap = " log lines were dropped: standard output was not read)\n";
    const std::string after = "logged once the reader came back\n";
    bool made = false;
    bool returned = false;
    std::string text;
    {
        UnreadStandardOutput out;
        made = out.made();
        if (made) {
            returned = returnsWhileUnread(out, [&] {
                for (int i = 0; i < kLines; ++i) vorn::log("line %04d %s", i, padding.c_str());
            });
            // The writer has taken what it still had once it says what it missed.
            out.readUntil([&](const std::string& t) { return t.find(gap) != std::string::npos; });
            vorn::log("%s", "logged once the reader came back");
            text = out.readUntil([&](const std::string& t) { return t.find(after) != std::string::npos; });
        }
    }
    vorn::Application::setInstance(nullptr);
    ASSERT_TRUE(made);
    EXPECT_TRUE(returned) << "the log waited for standard output";

    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back() + "\n", after);
    lines.pop_back();
    int next = 0;
    int gaps = 0;
    for (const std::string& line : lines) {
        unsigned long missed = 0;
        if (std::sscanf(line.c_str(), "(%lu ", &missed) == 1 && line + "\n" == "(" + std::to_string(missed) + gap) {
            EXPECT_GT(missed, 0u);
            next += static_cast<int>(missed);
            ++gaps;
            continue;
        }
        int number = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "line %d ", &number), 1) << "not a whole line: " << line.substr(0, 80);
        EXPECT_EQ(number, next) << "a line missed without a word, or out of order";
        char whole[32];
        std::snprintf(whole, sizeof whole, "line %04d ", number);
        EXPECT_EQ(line, whole + padding) << "a line cut short";
        next = number + 1;
    }
    EXPECT_EQ(next, kLines) << "lines neither written nor counted";
    EXPECT_GE(gaps, 1) << "nothing was dropped: the test shows nothing";

    const auto file = crlfLines(vorn::test::readBytes(logPath()));
    ASSERT_EQ(file.size(), 2u + kLines);
    EXPECT_EQ(file[kLines], "line " + std::to_string(kLines - 1) + " " + padding);
    EXPECT_EQ(file.back() + "\n", after);
}

struct Ending {
    const char* label;
    // A reader that takes 4 KB every 100 ms while the end waits; else nobody reads.
    bool reader;
    // Every n-th line is longer than a pipe takes at once (0: none is).
    int longEvery;
};

void PrintTo(const Ending& c, std::ostream* os) { *os << c.label; }

class LogThreadedEnd : public testing::TestWithParam<Ending> {};

// The end of the process gives standard output a short while, and no
// more: what reached it is whole lines of those logged, in order, and
// log.txt ends with the count of the lines it did not get. Every line is
// either read or counted, where it was missed or at the end; the count is
// said on standard output too when it has room. A line longer than a pipe
// takes at once must not be begun where the pipe has no room for all of
// it: the end of the process would leave it cut.
TEST_P(LogThreadedEnd, WholeLinesReachStandardOutputAndTheRestIsCounted) {
    FolderApp app;
    vorn::Application::setInstance(&app);
    constexpr int kLines = 2800;
    const auto padding = [&](int i) {
        return std::string(GetParam().longEvery > 0 && i % GetParam().longEvery == 1 ? 20000 : 200, 'y');
    };
    const std::string counted = " log lines were dropped: standard output was not read)";
    bool made = false;
    std::string text;
    {
        UnreadStandardOutput out;
        made = out.made();
        if (made) {
            for (int i = 0; i < kLines; ++i) vorn::log("line %04d %s", i, padding(i).c_str());
            std::atomic<bool> stop{false};
            std::thread reader([&] {
                if (GetParam().reader) out.readInBursts(stop);
            });
            vorn::Logger::endStandardOutput();
            stop = true;
            reader.join();
            text = out.readAll();
            // Ended: no second count, and nothing more on standard output.
            vorn::Logger::endStandardOutput();
            vorn::log("logged after the end");
            text = out.readAll();
        }
    }
    vorn::Application::setInstance(nullptr);
    ASSERT_TRUE(made);

    const auto file = crlfLines(vorn::test::readBytes(logPath()));
    ASSERT_EQ(file.size(), 3u + kLines);
    EXPECT_EQ(file.back(), "logged after the end");
    unsigned long missed = 0;
    const std::string& count = file[file.size() - 2];
    ASSERT_TRUE(std::sscanf(count.c_str(), "(%lu ", &missed) == 1 && count == "(" + std::to_string(missed) + counted)
        << "no count in log.txt: " << count;
    EXPECT_GT(missed, 0u) << "standard output took everything: the test shows nothing";

    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "cut mid-line";
    int next = 0;
    bool countSaid = false;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        EXPECT_FALSE(countSaid) << "after the count: " << line.substr(0, 80);
        if (line == count) {
            countSaid = true;
            continue;
        }
        unsigned long gap = 0;
        if (std::sscanf(line.c_str(), "(%lu ", &gap) == 1 && line == "(" + std::to_string(gap) + counted) {
            next += static_cast<int>(gap);
            continue;
        }
        char whole[32];
        std::snprintf(whole, sizeof whole, "line %04d ", next);
        ASSERT_EQ(line, whole + padding(next)) << "a line cut, changed or out of order";
        ++next;
    }
    EXPECT_EQ(next + static_cast<int>(missed), kLines) << "lines neither read nor counted";
}

INSTANTIATE_TEST_SUITE_P(Log, LogThreadedEnd,
                         testing::Values(Ending{"AReaderThatFallsBehind", true, 0},
                                         Ending{"NoReaderAndLongLines", false, 10}),
                         [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.label); });
