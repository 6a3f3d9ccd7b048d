// SDL shows its X11 message box from a child process it forks and waits
// for, where nothing else can reach it: a termination request would wait
// for a person like everything else, and a process ended meanwhile leaves
// the box on the screen. So the box is a process of our own: this
// program's file started again with the box's words in its environment,
// which shows the box before anything else of the program runs (see
// showTheBoxAsked below), in a process group of its own that also holds
// SDL's child. The caller waits for that process; a termination request
// ends the whole group, and the wait with it. The box's process watches the
// caller in turn, so that no end of the caller leaves the box behind.
#include "platform/message_box.h"

#include "platform/win32_console.h"

#include <SDL.h>

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kText = "VORN_MESSAGE_BOX_TEXT";
constexpr const char* kCaption = "VORN_MESSAGE_BOX_CAPTION";
constexpr const char* kKind = "VORN_MESSAGE_BOX_KIND";
// The program that asked for the box, which it must not outlive.
constexpr const char* kParent = "VORN_MESSAGE_BOX_PARENT";

// The box's window is SDL's child's: the box's process, the leader of their
// group, takes the whole group with it.
void endTheBox(int) {
    kill(-getpid(), SIGKILL);
    _exit(1);
}

// However the program that asked ends (a SIGKILL included, which it cannot
// answer by closing the box itself), its box goes with it; so does a box
// sent a termination request of its own.
void followTheParent() {
    struct sigaction action {};
    action.sa_handler = endTheBox;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    // Ended before the line above: the box is no longer anyone's.
    const char* parent = std::getenv(kParent);
    if (!parent || getppid() != static_cast<pid_t>(std::atol(parent))) _exit(1);
}

// In the box's own process, before the program's static constructors:
// shows the box and ends, 0 when it was shown, 1 when it could not be.
__attribute__((constructor(102))) void showTheBoxAsked() {
    const char* text = std::getenv(kText);
    if (!text) return;
    followTheParent();
    const char* caption = std::getenv(kCaption);
    const char* kind = std::getenv(kKind);
    const Uint32 flags = kind && std::strcmp(kind, "error") == 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    _exit(SDL_ShowSimpleMessageBox(flags, caption ? caption : "", text, nullptr) == 0 ? 0 : 1);
}

std::mutex boxMutex;
// The process group of the box on the screen; 0 without one.
pid_t boxGroup = 0;

BOOL WINAPI closeTheBox(DWORD) {
    const std::lock_guard<std::mutex> lock(boxMutex);
    if (boxGroup > 0) kill(-boxGroup, SIGKILL);
    // Not taken: the request goes on.
    return FALSE;
}

// The environment with the box's words in it, and nothing of an earlier box.
std::vector<std::string> boxEnvironment(bool error, const char* caption, const char* text) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != kText && name != kCaption && name != kKind && name != kParent) out.push_back(variable);
    }
    out.push_back(std::string(kParent) + "=" + std::to_string(getpid()));
    out.push_back(std::string(kText) + "=" + text);
    out.push_back(std::string(kCaption) + "=" + caption);
    out.push_back(std::string(kKind) + "=" + (error ? "error" : "information"));
    return out;
}

// Starts the box's process; its id, or -1.
pid_t startTheBox(bool error, const char* caption, const char* text) {
    std::vector<std::string> variables = boxEnvironment(error, caption, text);
    std::vector<char*> environment;
    environment.reserve(variables.size() + 1);
    for (std::string& v : variables) environment.push_back(v.data());
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, nullptr};
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return -1;
    // A group of its own, led by the box's process: SDL's child joins it.
    // A Ctrl+C in the terminal then reaches only the program, which closes
    // the box itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program, nullptr, &attributes, arguments, environment.data());
    posix_spawnattr_destroy(&attributes);
    return failed ? -1 : pid;
}

} // namespace

bool vornShowMessageBox(bool error, const char* caption, const char* text) {
    // Heard from here on, before the box can be there.
    SetConsoleCtrlHandler(&closeTheBox, TRUE);
    struct Unregister {
        ~Unregister() { SetConsoleCtrlHandler(&closeTheBox, FALSE); }
    } unregister;
    pid_t pid = -1;
    {
        const std::lock_guard<std::mutex> lock(boxMutex);
        if (vornTerminationRequested()) return false;
        pid = startTheBox(error, caption, text);
        if (pid > 0) boxGroup = pid;
    }
    if (pid <= 0) {
        // The box in this process, as SDL shows it, beyond a request's reach.
        const Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        return SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0;
    }
    int status = 0;
    pid_t ended = -1;
    do {
        ended = waitpid(pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    {
        const std::lock_guard<std::mutex> lock(boxMutex);
        boxGroup = 0;
    }
    // Taken down by a request, it was shown all the same.
    return ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}
