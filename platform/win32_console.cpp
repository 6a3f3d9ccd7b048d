#include "platform/win32_console.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Never destroyed: the watcher may deliver a request while the process's
// statics go at its exit.
std::mutex handlersMutex;
std::vector<PHANDLER_ROUTINE>& handlers = *new std::vector<PHANDLER_ROUTINE>();
// The signal handler only writes the signal's number here: all the rest
// happens on the watching thread, where anything may be called.
int wake[2] = {-1, -1};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler has seen and the watcher not yet delivered. Only these
// are requests: whatever else reaches the pipe (a write to a standard
// stream whose number the pipe took) merely wakes the watcher.
std::atomic<bool> pending[std::size(kSignals)];
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Set before the first handler hears of a request.
std::atomic<bool> requested{false};

void onSignal(int signal) {
    const int saved = errno;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] == signal) pending[i] = true;
    }
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = write(wake[1], &byte, 1);
    errno = saved;
}

void watch();

// A request that a handler lets go on ends the process once the handlers
// have had it, on the watching thread; meanwhile the program may end by
// itself, on another thread, because of what a handler did (a closed
// message box lets the program's start give up). Which end came first
// would then be the machine's to decide: the status a script sees would be
// the signal's one time and the program's own the next. So the program's
// own end (exit, a return from main) waits for a request being handed out:
// a handler that takes it decides what follows, and when none does, the
// signal ends the process as it would have. Never destroyed: the watcher
// may still deliver while the process's statics go.
class Delivery {
public:
    static void begin() { set(true); }
    static void end() { set(false); }

    // At the process's exit. Not on the watching thread (a handler that
    // ends the program would wait for itself), nor in a forked child, which
    // has no watcher.
    static void awaitAtExit() {
        Delivery& d = instance();
        // Before the lock: a forked child may have been made while the
        // watcher held it.
        if (getpid() != d.process_) return;
        std::unique_lock<std::mutex> lock(d.mutex_);
        if (std::this_thread::get_id() == d.watcher_) return;
        d.done_.wait(lock, [&] { return !d.delivering_; });
    }

    static void startWatching() {
        Delivery& d = instance();
        const std::lock_guard<std::mutex> lock(d.mutex_);
        d.process_ = getpid();
        std::thread watcher(watch);
        d.watcher_ = watcher.get_id();
        watcher.detach();
        std::atexit(&awaitAtExit);
    }

private:
    static Delivery& instance() {
        static Delivery* made = new Delivery();
        return *made;
    }
    static void set(bool delivering) {
        Delivery& d = instance();
        const std::lock_guard<std::mutex> lock(d.mutex_);
        d.delivering_ = delivering;
        if (!delivering) d.done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool delivering_ = false;
    pid_t process_ = 0;
    std::thread::id watcher_;
};

void deliver(int signal) {
    requested = true;
    std::vector<PHANDLER_ROUTINE> list;
    {
        const std::lock_guard<std::mutex> lock(handlersMutex);
        list = handlers;
    }
    const DWORD type = signal == SIGINT ? CTRL_C_EVENT : CTRL_CLOSE_EVENT;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)(type)) return;
    }
    // Nobody took it: what the signal does by default.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watch() {
    for (;;) {
        unsigned char signal = 0;
        const ssize_t n = read(wake[0], &signal, 1);
        if (n == 1) {
            Delivery::begin();
            for (std::size_t i = 0; i < std::size(kSignals); ++i) {
                if (pending[i].exchange(false)) deliver(kSignals[i]);
            }
            Delivery::end();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

bool startWatching() {
    if (pipe2(wake, O_CLOEXEC) != 0) return false;
    // The signals are ours now: SDL must not turn them into quit events that
    // only a free main loop would see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Delivery::startWatching();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) sigaction(signal, &action, nullptr);
    return true;
}

} // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (!handler) return FALSE;
    static const bool watching = startWatching();
    if (!watching) return FALSE;
    const std::lock_guard<std::mutex> lock(handlersMutex);
    if (add) {
        handlers.push_back(handler);
        return TRUE;
    }
    const auto found = std::find(handlers.rbegin(), handlers.rend(), handler);
    if (found == handlers.rend()) return FALSE;
    handlers.erase(std::next(found).base());
    return TRUE;
}

bool vornTerminationRequested() { return requested; }

void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(exitCode));
}
