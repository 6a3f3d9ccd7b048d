#include "core/OutOfMemory.h"

#include "core/Log.h"

#include "platform/win32.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace vorn {

void endForLackOfMemory(const char* where) noexcept {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    // Formatted on the stack and said on standard error first: the log
    // allocates, and may find no memory either.
    char text[160];
    std::snprintf(text, sizeof text, "Error: out of memory in the %s; the program ends", where);
    std::fprintf(stderr, "%s\n", text);
    try {
        log("%s", text);
    } catch (...) {
        // Standard error has it.
    }
    Logger::endStandardOutput();
    ExitProcess(1);
}

} // namespace vorn
