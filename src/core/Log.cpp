#include "core/Log.h"

#include "core/Platform.h"

#include "platform/regular_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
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

constexpr std::size_t kNoteSize = 96;

// What standard output missed, said where it was missed and, at the end,
// in log.txt: with its line end; its length, or a negative value.
int droppedNote(char (&text)[kNoteSize], std::size_t lines) {
    return std::snprintf(text, sizeof text, "(%zu log lines were dropped: standard output was not read)\n", lines);
}

// Standard output is written by a thread of its own, never by the thread
// that logs. A write to standard output waits for as long as its reader
// likes: a terminal paused with Ctrl+S, a pipe whose reader stopped reading.
// The threads that log (the main thread, the workers, the termination
// watcher, under the log's lock) only queue the line. The other ways out
// were weighed and left: O_NONBLOCK belongs to the open file description,
// which a terminal shares with the shell that started the program (the
// shell's own reads would fail), and a private description reopened through
// /proc needs a free descriptor, a /proc and a device the user may open.
// The writer waits for room itself (poll()) and writes whole lines in
// pieces that a pipe takes at once or not at all: up to PIPE_BUF bytes once
// there is room, a longer line only into an empty pipe. So whenever it
// waits it is between two lines, and the process may end at any moment
// without leaving part of one on a pipe (a terminal takes what it has room
// for; there a line may still break). When the reader falls behind by more
// than the queue holds, lines are dropped and counted, and where they were
// missed the writer says how many, once it gets that far. At the end of the
// process the writer gets a short while for what it holds (see end()).
// log.txt is written by the caller and keeps every line.
class StandardOutput {
public:
    static StandardOutput& instance() { return *current(); }

    // The line goes to the queue, or is dropped: it never waits for the writer.
    void add(std::string_view line) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (ended_) return;
        if (!running_) start();
        // Once lines are missed, every later one is too until the writer
        // takes the queue: the count then stands for one gap, right after
        // what it took.
        if (dropped_ > 0 || queued_.size() + line.size() + 1 > kLimit) {
            ++dropped_;
        } else {
            try {
                // The room first, so that a line is queued whole or not at all.
                queued_.reserve(queued_.size() + line.size() + 1);
                queued_.append(line);
                queued_ += '\n';
                ++queuedLines_;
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
        while (running_ && !ended_ && busy()) {
            if (!outputHasRoom()) return;
            // Only how often the room is looked at again: whether the wait
            // goes on is the output's to say.
            idle_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    // For the end of the process, which must not wait for a reader that
    // may never come back: standard output gets a second to take what the
    // writer holds, and a second more for a write under way (on a pipe it
    // goes in at once). Then the writer stops between two lines and nothing
    // more is written there but, where there is room, how many lines it did
    // not get. That count is returned, once: later calls return 0.
    std::size_t end() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ended_) return 0;
        idle_.wait_for(lock, kEndWait, [this] { return !running_ || !busy(); });
        ended_ = true;
        wake_.notify_all();
        idle_.wait_for(lock, kEndWait, [this] { return !inWrite_; });
        const std::size_t missed = unwritten_ + queuedLines_ + dropped_;
        if (missed > 0 && !inWrite_ && outputHasRoom()) {
            char note[kNoteSize];
            const int n = droppedNote(note, missed);
            if (n > 0) writeAll(note, static_cast<std::size_t>(n));
        }
        return missed;
    }

    // A new start after an end, for the next test.
    static void resetForTests() {
        StandardOutput& old = instance();
        const std::lock_guard<std::mutex> lock(old.mutex_);
        if (!old.ended_) return;
        auto* fresh = new StandardOutput();
        fresh->previous_ = &old;
        current() = fresh;
    }

private:
    StandardOutput() = default;

    // Never destroyed: the writer may still wait for room while the
    // process ends.
    static std::atomic<StandardOutput*>& current() {
        static std::atomic<StandardOutput*> made{[] {
#ifndef _WIN32
            pthread_atfork(&lockForFork, &unlockAfterFork, &startAfreshAfterFork);
#endif
            return new StandardOutput();
        }()};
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
        static const bool endedAtExit = std::atexit([] { Logger::endStandardOutput(); }) == 0;
        (void)endedAtExit;
    }

    // Under the lock.
    bool busy() const { return writing_ || !queued_.empty() || dropped_ > 0; }

    void run() {
        std::string batch;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ended_ || !queued_.empty() || dropped_ > 0; });
            if (ended_) return;
            batch.clear();
            batch.swap(queued_);
            const std::size_t dropped = std::exchange(dropped_, 0);
            // The note for the lines dropped stands for them until it is written.
            unwritten_ = std::exchange(queuedLines_, 0) + dropped;
            writing_ = true;
            lock.unlock();
            bool going = true;
            for (std::size_t at = 0; going && at < batch.size();) {
                const std::string_view piece = pieceAt(batch, at);
                going = writePiece(piece, static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')));
                at += piece.size();
            }
            char note[kNoteSize];
            const int n = dropped > 0 ? droppedNote(note, dropped) : 0;
            if (going && n > 0) going = writePiece(std::string_view(note, static_cast<std::size_t>(n)), dropped);
            lock.lock();
            if (!going) return;
            writing_ = false;
            idle_.notify_all();
        }
    }

    // The whole lines from there that fit in one piece, or the one line
    // there when it alone does not. The batch ends with a line end.
    static std::string_view pieceAt(std::string_view batch, std::size_t at) {
        std::size_t end = batch.find('\n', at) + 1;
        while (end < batch.size()) {
            const std::size_t next = batch.find('\n', end) + 1;
            if (next - at > kPiece) break;
            end = next;
        }
        return batch.substr(at, end - at);
    }

    // Writes the piece once standard output has room for it, unless the
    // end came meanwhile; whether it was written.
    bool writePiece(std::string_view piece, std::size_t lines) {
        waitForRoom(piece.size());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (ended_) return false;
            inWrite_ = true;
        }
        writeAll(piece.data(), piece.size());
        const std::lock_guard<std::mutex> lock(mutex_);
        inWrite_ = false;
        unwritten_ -= lines;
        idle_.notify_all();
        return true;
    }

    // Until standard output takes that many bytes at once, as far as it
    // says. Nothing announces an empty pipe: for a long line the writer
    // looks again now and then.
    void waitForRoom(std::size_t size) {
#ifndef _WIN32
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        while (::poll(&out, 1, -1) < 0 && errno == EINTR) {
        }
        if (size <= kPiece) return;
#ifdef __linux__
        const int capacity = ::fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
        // Not a pipe, or a line a pipe this small never takes at once.
        if (capacity < 0 || size > static_cast<std::size_t>(capacity)) return;
        std::unique_lock<std::mutex> lock(mutex_);
        int unread = 0;
        while (!ended_ && ::ioctl(STDOUT_FILENO, FIONREAD, &unread) == 0 && unread > 0) {
            // Its reader gone, the pipe never empties: the write fails as any would.
            if (::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) return;
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return ended_; });
        }
#endif
#else
        (void)size;
#endif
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
    std::size_t queuedLines_ = 0;
    std::size_t dropped_ = 0;
    // Of the batch being written: its lines not written yet, and those its
    // note stands for while it is not written.
    std::size_t unwritten_ = 0;
    // A megabyte: a loaded screen's trees, many times over.
    static constexpr std::size_t kLimit = std::size_t{1} << 20;
    // What a pipe takes at once or not at all.
#ifdef PIPE_BUF
    static constexpr std::size_t kPiece = PIPE_BUF;
#else
    static constexpr std::size_t kPiece = 4096;
#endif
    static constexpr std::chrono::seconds kEndWait{1};
    bool running_ = false;
    bool writing_ = false;
    bool inWrite_ = false;
    bool ended_ = false;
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
    StandardOutput::resetForTests();
}

void Logger::flushStandardOutput() { StandardOutput::instance().flush(); }

void Logger::endStandardOutput() {
    const std::size_t missed = StandardOutput::instance().end();
    if (missed == 0) return;
    char note[kNoteSize];
    const int n = droppedNote(note, missed);
    if (n <= 1) return;
    std::lock_guard<std::recursive_mutex> lock(logMutex());
    // Without its line end: the file's lines end in CR LF.
    instance()->append(note, static_cast<std::size_t>(n) - 1);
}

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
    append(text.data(), text.size());
}

void Logger::append(const char* text, std::size_t size) {
    if (path_.empty()) return;
    FILE* f = vornOpenRegularFileForWriting(path_.c_str(), true);
    if (!f) return;
    std::fwrite(text, 1, size, f);
    std::fwrite("\r\n", 1, 2, f);
    std::fclose(f);
}

} // namespace vorn
