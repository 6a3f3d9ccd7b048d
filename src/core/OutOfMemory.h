#pragma once

#include <new>
#include <utility>

namespace vorn {

// Memory ran out where the program cannot carry on: says so on standard
// error and in the log ("Error: out of memory in the <where>; the program
// ends") and ends the process at once with status 1. Nothing is saved on
// the way out: the players' file is written whole at every change, so what
// is on disk is a state that was, while a save made now could fail half-way
// through its own allocations. From any thread; a second thread that runs
// out meanwhile waits for the first to end the process.
[[noreturn]] void endForLackOfMemory(const char* where) noexcept;

// Runs the work and ends the process as above when std::bad_alloc escapes
// it. For the outermost frame of the main loop and of each thread, where an
// escaping exception would end the process with the runtime's last words
// and status 134.
template <typename Work>
void endingForLackOfMemory(const char* where, Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        endForLackOfMemory(where);
    }
}

} // namespace vorn
