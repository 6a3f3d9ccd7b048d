#pragma once

#include <cstddef>
#include <string>

namespace vorn {

// Under mingw "printf" means the Windows C runtime's rules, which refuse
// %zu; the log formats with the standard rules there too.
#if defined(__MINGW32__)
#define VORN_LOG_FORMAT gnu_printf
#else
#define VORN_LOG_FORMAT printf
#endif

// One line of the log: echoed to standard output and appended, ended by
// CR LF, to "log.txt" in the per-user folder. Safe from any thread, and
// never waits for standard output: a thread of its own writes it, and when
// nobody reads it lines are dropped there (and counted), never in the file.
void log(const char* format, ...) __attribute__((format(VORN_LOG_FORMAT, 1, 2)));

class Logger {
public:
    static Logger* instance();

    // Points the log at "log.txt" in the running application's per-user
    // folder and resets that file to "--". Does nothing until an
    // application is registered. The first write after registration calls it.
    void open();
    void write(const std::string& text);

    // Waits until standard output has every line logged so far, for as
    // long as it takes them: one with no room left ends the wait at once.
    static void flushStandardOutput();

    // For the end of the process: standard output gets a short while (a
    // second) to take the lines logged so far, whole lines only; then
    // nothing more is written there, and the lines it did not get are
    // counted in log.txt and, where it has room, on standard output. The
    // process's exit does it by itself; a process ended at once
    // (ExitProcess) does it first.
    static void endStandardOutput();

    // For tests: the log file is set up again by the next write, for
    // whichever application is registered then.
    static void resetForTests();

private:
    Logger();
    // To log.txt alone, once it is set up.
    void append(const char* text, std::size_t size);
    std::string path_;
};

} // namespace vorn
