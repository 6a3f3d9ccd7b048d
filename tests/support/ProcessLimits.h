#pragma once

// What the test process holds, and bounds on what it may write.

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_TEST_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_TEST_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifdef VORN_TEST_SANITIZED_ALLOCATOR
// The sanitizer's allocator gives back what it keeps free, its quarantine included.
extern "C" void __sanitizer_purge_allocator();
#else
#include <malloc.h>
#endif

namespace vorn::test {

// How far the process's resident memory grows, from the start of the
// measure to its peak. The allocator first gives the system back what it
// keeps free: memory an earlier test freed and the allocator kept would be
// taken again without growing the resident set, so that a test run after a
// heavier one measured nothing and its check could not fail. Then the peak
// starts again from what the process holds now.
class MemoryGrowth {
public:
    MemoryGrowth() {
#ifdef VORN_TEST_SANITIZED_ALLOCATOR
        __sanitizer_purge_allocator();
#else
        malloc_trim(0);
#endif
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        if (clear) start_ = peakKb();
    }

    // False where the system cannot reset the peak (and megabytes() is -1).
    bool measured() const { return start_ >= 0; }

    // The growth so far, in megabytes.
    long megabytes() const {
        const long peak = peakKb();
        return start_ < 0 || peak < 0 ? -1 : (peak - start_) / 1024;
    }

private:
    static long peakKb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
        }
        return -1;
    }

    long start_ = -1;
};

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
