#include "core/Log.h"

#include "core/Platform.h"

#include "platform/regular_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// One lock for the whole call: the lazily created logger, the first-use
// reset of the file and every append, so lines from several threads never
// interleave. Never destroyed, and made anew in a forked child (see
// StandardOutput): a recursive lock belongs to a thread, and the child's
// thread is not the one that took it before the fork.
std::recursive_mutex*& logMutexInUse() {
    static std::recursive_mutex* m = new std::recursive_mutex();
    return m;
}

std::recursive_mutex& logMutex() { return *logMutexInUse(); }

// A message logged while the log file is being set up (say, by the
// application's folder-name hook) must not recurse into setting it up again.
thread_local bool insideOpen = false;

// Standard output is written by a thread of its own, never by the thread
// that logs. A write to standard output waits for as long as its reader
// likes: a terminal paused with Ctrl+S, a pipe whose reader stopped reading.
// The threads that log (the main thread, the workers, the termination
// watcher, under the log's lock) only queue the line. The other ways out
// were weighed and left: O_NONBLOCK belongs to the open file description,
// which a terminal shares with the shell that started the program (the
// shell's own reads would fail), and a private description reopened through
// /proc needs a free descriptor, a /proc and a device the user may open;
// poll() before the write says only that some room is free, not room for
// the whole line (a terminal may have a few bytes), so that write could
// still wait. Here waiting is harmless: the writer writes each batch whole
// (a blocking write comes back short only on a signal, and the rest follows
// at once), so lines never break or interleave. When the reader falls
// behind by more than the queue holds, lines are dropped and counted, and
// where they were missed the writer says how many, once it gets that far.
// log.txt is written by the caller and keeps every line.
class StandardOutput {
public:
    static StandardOutput& instance() { return *current(); }

    // The line goes to the queue, or is dropped: it never waits for the writer.
    void add(std::string_view line) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!running_) start();
        // Once lines are missed, every later one is too until the writer
        // takes the queue: the count then stands for one gap, right after
        // what it took.
        if (dropped_ > 0 || queued_.size() + line.size() + 1 > kLimit) {
            ++dropped_;
        } else {
            try {
                queued_.append(line);
                queued_ += '\n';
            } catch (const std::bad_alloc&) {
                ++dropped_;
            }
        }
        wake_.notify_one();
    }

    // Waits while the writer has lines to write and standard output takes
    // them: one that has no room left ends the wait at once.
    void flush() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (running_ && (writing_ || !queued_.empty() || dropped_ > 0)) {
            if (!outputHasRoom()) return;
            // Only how often the room is looked at again: whether the wait
            // goes on is the output's to say.
            idle_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

private:
    StandardOutput() = default;

    // Never destroyed: the writer may still wait in a write while the
    // process ends.
    static StandardOutput*& current() {
        static StandardOutput* made = [] {
#ifndef _WIN32
            pthread_atfork(&lockForFork, &unlockAfterFork, &startAfreshAfterFork);
#endif
            return new StandardOutput();
        }();
        return made;
    }

    // A fork waits until no other thread is inside the log, so that the
    // child finds its locks free: it has only the thread that forked.
    static void lockForFork() {
        logMutex().lock();
        instance().mutex_.lock();
    }
    static void unlockAfterFork() {
        instance().mutex_.unlock();
        logMutex().unlock();
    }
    // The child has no writer, and nobody who waited on the condition
    // variables, whose state still counts them: it starts with a queue of
    // its own, without the lines that are the parent's to write, and a
    // log lock of its own. What the parent had is kept (reachable) as it was.
    static void startAfreshAfterFork() {
        auto* fresh = new StandardOutput();
        fresh->previous_ = current();
        fresh->previousLogMutex_ = logMutexInUse();
        current() = fresh;
        logMutexInUse() = new std::recursive_mutex();
    }

    // Under the lock. A writer that cannot be started now is asked for
    // again with the next line; meanwhile lines wait in the queue.
    void start() {
        try {
            std::thread([this] { run(); }).detach();
            running_ = true;
        } catch (const std::system_error&) {
            return;
        }
        static const bool flushedAtExit = std::atexit([] { instance().flush(); }) == 0;
        (void)flushedAtExit;
    }

    [[noreturn]] void run() {
        std::string batch;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queued_.empty() || dropped_ > 0; });
            batch.clear();
            batch.swap(queued_);
            const std::size_t dropped = std::exchange(dropped_, 0);
            writing_ = true;
            lock.unlock();
            writeAll(batch.data(), batch.size());
            if (dropped > 0) {
                char note[96];
                const int n = std::snprintf(note, sizeof note,
                                            "(%zu log lines were dropped: standard output was not read)\n", dropped);
                if (n > 0) writeAll(note, static_cast<std::size_t>(n));
            }
            lock.lock();
            writing_ = false;
            idle_.notify_all();
        }
    }

    // Straight to the descriptor, never through stdio: a stdio stream would
    // keep its lock, and the bytes it buffers, across a write that waits,
    // and the process's exit flushes every stream.
    static void writeAll(const char* bytes, std::size_t size) {
        while (size > 0) {
#ifdef _WIN32
            const int n = _write(1, bytes, static_cast<unsigned>(size));
#else
            const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
#endif
            if (n > 0) {
                bytes += n;
                size -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
#ifndef _WIN32
            // Made non-blocking by someone else: this thread may wait.
            if (n < 0 && errno == EAGAIN) {
                pollfd out{STDOUT_FILENO, POLLOUT, 0};
                ::poll(&out, 1, -1);
                continue;
            }
#endif
            // Closed, its reader gone, its disk full: the rest goes nowhere,
            // as any write to it would.
            return;
        }
    }

    static bool outputHasRoom() {
#ifdef _WIN32
        // Windows says nothing of a pipe's room without a read: the end of
        // the process does not wait for the writer.
        return false;
#else
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        return ::poll(&out, 1, 0) == 1 && (out.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) != 0;
#endif
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::string queued_;
    std::size_t dropped_ = 0;
    // A megabyte: a loaded screen's trees, many times over.
    static constexpr std::size_t kLimit = std::size_t{1} << 20;
    bool running_ = false;
    bool writing_ = false;
    StandardOutput* previous_ = nullptr;
    std::recursive_mutex* previousLogMutex_ = nullptr;
};

} // namespace

void log(const char* format, ...) {
    // Messages longer than the buffer are cut at 65,535 bytes.
    thread_local std::vector<char> buffer(65536);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    const std::string text = n < 0 ? std::string() : std::string(buffer.data());

    std::lock_guard<std::recursive_mutex> lock(logMutex());
    Logger::instance()->write(text);
}

Logger* Logger::instance() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    static Logger* logger = new Logger();
    return logger;
}

void Logger::resetForTests() {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    instance()->path_.clear();
}

void Logger::flushStandardOutput() { StandardOutput::instance().flush(); }

// The file is set up by the first write, not here: the folder-name hook
// may log, and a message logged while this runs would find the logger
// still half made.
Logger::Logger() = default;

void Logger::open() {
    if (insideOpen) return;
    insideOpen = true;
    const std::string name = Platform::instance()->runningDataFolderName();
    const std::string folder = name.empty() ? std::string() : Platform::instance()->writableFolder(name);
    // Without its folder the log goes to standard output only, never to a
    // file elsewhere.
    if (!folder.empty()) {
        path_ = folder + "/log.txt";
        // Something other than a file in its place (a named pipe would
        // block every thread that logs) is left alone: the log then goes to
        // standard output only.
        if (FILE* f = vornOpenRegularFileForWriting(path_.c_str(), false)) {
            std::fwrite("--\r\n", 1, 4, f);
            std::fclose(f);
        }
    }
    insideOpen = false;
}

void Logger::write(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    StandardOutput::instance().add(text);
    if (path_.empty()) open();
    if (path_.empty()) return;
    FILE* f = vornOpenRegularFileForWriting(path_.c_str(), true);
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fwrite("\r\n", 1, 2, f);
    std::fclose(f);
}

} // namespace vorn
