#pragma once

// A named pipe (FIFO) where a file should be, and a way to run code that
// must never wait for one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace vorn::test {

class Fifo {
public:
    // Made at path, which must be free; gone with the object.
    explicit Fifo(std::string path) : path_(std::move(path)) { made_ = mkfifo(path_.c_str(), 0600) == 0; }
    ~Fifo() { unlink(path_.c_str()); }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool made() const { return made_; }
    const std::string& path() const { return path_; }

    // Runs the action on a thread of its own; true when it came back by
    // itself. An action stuck in opening the pipe (or reading it) is let go
    // by opening and closing the pipe's other end, and false is returned.
    // The deadline only keeps a broken action from hanging the test.
    bool runsWithoutWaiting(const std::function<void()>& action, double seconds = 30.0) const {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            action();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const bool byItself = done;
        // Opened for both reading and writing, a pipe never blocks the opener
        // and counts as the partner a blocked open waits for; closed again,
        // it leaves a blocked read at the end of the stream.
        while (!done) {
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        worker.join();
        return byItself;
    }

private:
    std::string path_;
    bool made_ = false;
};

} // namespace vorn::test
