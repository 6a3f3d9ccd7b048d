#pragma once

// Child processes that a test forks: waited for with a deadline that only
// ends a hung child (a lock held across the fork, say) and names it; and,
// for work whose fault would take the machine's memory with it, run within
// a bound of its own.

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>

namespace vorn::test {

// How a child ended.
struct ChildEnd {
    // False when no child could be made.
    bool started = true;
    // Still running at the deadline, and killed then.
    bool hung = false;
    double deadline = 0.0;
    // waitpid's status, once it ended.
    int status = 0;

    bool exitedWith(int code) const { return ended() && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return ended() && WIFSIGNALED(status) && WTERMSIG(status) == signal; }
    bool ended() const { return started && !hung; }

    std::string describe() const {
        if (!started) return "could not be started";
        if (hung) return "still ran after " + std::to_string(static_cast<int>(deadline)) + " s, and was killed";
        if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
        if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
        return "ended with wait status " + std::to_string(status);
    }
};

// Waits for the child to end, for at most that many seconds; one still
// running then is killed. What it writes meanwhile to the output
// descriptor, when one is given, is read into text (so that a child that
// writes much is not held up by a full pipe). The deadline decides nothing
// in a working run.
inline ChildEnd waitForChild(pid_t child, double seconds, int output = -1, std::string* text = nullptr) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    ChildEnd end;
    end.deadline = seconds;
    // The descriptor becomes readable as the child ends.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    auto readSome = [&] {
        char buffer[4096];
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n > 0 && text) text->append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || (n < 0 && errno != EINTR)) output = -1;
    };
    while (ended >= 0) {
        pollfd watched[2] = {{ended, POLLIN, 0}, {output, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            kill(child, SIGKILL);
            end.hung = true;
            break;
        }
        if (poll(watched, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        if (watched[1].revents) readSome();
        if (watched[0].revents) break;
    }
    if (ended >= 0) close(ended);
    // Without pidfd_open (Linux before 5.3), a wait with no deadline.
    while (waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
    }
    // The child is gone: what it wrote is all there, up to the end.
    while (output >= 0 && !end.hung) readSome();
    return end;
}

// A child's end and the text its work gave back.
struct ChildRun {
    ChildEnd end;
    std::string text;
};

// Runs the work (which returns a text for the test to check) in a child
// process whose data may grow by at most that many megabytes beyond what
// this process has mapped now, and waits for it as waitForChild does. The
// bound is the system's on the data a process maps (RLIMIT_DATA), which a
// sanitizer's allocator meets as well: a child that passes it ends, as
// a program that runs out of memory does, and gives back no text.
template <typename Work>
ChildRun runInChild(long megabytes, double seconds, Work&& work) {
    ChildRun run;
    run.end.started = false;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return run;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        long mappedKb = -1;
        std::ifstream status("/proc/self/status");
        for (std::string line; mappedKb < 0 && std::getline(status, line);) {
            if (line.rfind("VmData:", 0) == 0) mappedKb = std::stol(line.substr(7));
        }
        rlimit bound{};
        if (mappedKb < 0 || getrlimit(RLIMIT_DATA, &bound) != 0) _exit(120);
        bound.rlim_cur = static_cast<rlim_t>(mappedKb + megabytes * 1024) * 1024;
        if (bound.rlim_max != RLIM_INFINITY && bound.rlim_cur > bound.rlim_max) bound.rlim_cur = bound.rlim_max;
        if (setrlimit(RLIMIT_DATA, &bound) != 0) _exit(121);
        const std::string text = std::forward<Work>(work)();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(pipeEnds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(122);
            done += static_cast<std::size_t>(n);
        }
        // Without the parent's exit handlers and the test's teardown: those
        // belong to the test process.
        _exit(0);
    }
    close(pipeEnds[1]);
    if (child > 0) run.end = waitForChild(child, seconds, pipeEnds[0], &run.text);
    close(pipeEnds[0]);
    return run;
}

} // namespace vorn::test
