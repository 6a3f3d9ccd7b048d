#pragma once

// What the test process holds, and bounds on what it may write.

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <string>

namespace vorn::test {

// The most this process has held in memory so far, in megabytes; -1 when
// the system does not say.
inline long peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}

// Runs the work with no file of the process allowed past that many bytes:
// a write beyond them fails as on a full disk (the signal such a write
// raises stays ignored afterwards). False, without running the work, when
// the bound cannot be set.
template <typename Work>
bool withFilesUpTo(rlim_t bytes, Work&& work) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return false;
    rlimit bound = saved;
    bound.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &bound) != 0) return false;
    struct Restore {
        const rlimit& saved;
        ~Restore() { setrlimit(RLIMIT_FSIZE, &saved); }
    } restore{saved};
    work();
    return true;
}

} // namespace vorn::test
