#pragma once

// An X server of a test's own, apart from the one the suite runs under
// (where other tests run side by side, without a window manager); a window
// manager on it; and what a test sees of a window there: where its client
// area lies on the screen, whether it has a frame, and the state the window
// manager gives it. Header-only; the programs that include it link Xlib,
// and include it after GoogleTest (Xlib defines macros such as None and
// Bool that other headers use as names).

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

// Every deadline is stretched by this much: a sanitized program runs
// several times slower, and a deadline only stops a broken run from
// hanging the suite.
inline constexpr double kPatience = kSanitized ? 4.0 : 1.0;

// An X server of its own at a chosen size, for as long as the object lives.
class VirtualScreen {
public:
    VirtualScreen(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            // Without -noreset the server resets whenever its last client
            // leaves (a program killed, an xdotool call ended) and drops a
            // program that connects meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, static_cast<int>(60000 * kPatience)) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualScreen() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // Runs xdotool against this server; false when it failed.
    bool xdotool(const std::string& arguments) const {
        const std::string limit = std::to_string(static_cast<int>(60 * kPatience));
        return std::system(("DISPLAY=" + name_ + " timeout " + limit + " xdotool " + arguments).c_str()) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The viewable windows of that title at or below the given one, parents
// before their children. The title in any encoding: SDL's message box names
// itself in UTF-8, which XFetchName does not read.
inline std::vector<::Window> windowsNamed(Display* display, ::Window under, const char* name) {
    std::vector<::Window> found;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XTextProperty title{};
        XWindowAttributes attributes{};
        if (XGetWMName(display, children[i], &title) && title.value) {
            if (std::string(reinterpret_cast<const char*>(title.value), title.nitems) == name &&
                XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                found.push_back(children[i]);
            XFree(title.value);
        }
        const std::vector<::Window> below = windowsNamed(display, children[i], name);
        found.insert(found.end(), below.begin(), below.end());
    }
    if (children) XFree(children);
    return found;
}

// The first viewable window of that title, at or below the given one; 0 without one.
inline ::Window findWindow(Display* display, ::Window under, const char* name) {
    const std::vector<::Window> all = windowsNamed(display, under, name);
    return all.empty() ? 0 : all.front();
}

// A window's client area, on the screen.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

inline void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.width << " x " << g.height << " at (" << g.x << ", " << g.y << ")";
}

inline Geometry geometry(Display* display, ::Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    ::Window child = 0;
    Geometry g;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

// Runs a look at the display that may name windows gone meanwhile: the
// errors that brings are no fault (Xlib's own handler would end the process).
template <typename Look>
auto sparingErrors(Display* display, Look look) {
    XSync(display, False);
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto result = look();
    XSync(display, False);
    XSetErrorHandler(previous);
    return result;
}

// The atoms of a window's property of atom or window lists (empty without it).
inline std::set<Atom> listProperty(Display* display, ::Window window, const char* name, Atom type) {
    std::set<Atom> out;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.insert(items, items + count);
        }
        XFree(data);
    }
    return out;
}

// What a window manager makes of a window: where its client area lies, and
// what it says of the window in the desktop's common terms (EWMH): whether
// it has a frame (_NET_FRAME_EXTENTS) and the states it is in
// (_NET_WM_STATE, by name, without the common prefix).
struct Placement {
    Geometry area;
    bool framed = false;
    std::set<std::string> states;
    bool operator==(const Placement&) const = default;
};

inline void PrintTo(const Placement& p, std::ostream* os) {
    PrintTo(p.area, os);
    *os << (p.framed ? ", framed" : ", no frame") << ", states {";
    for (const std::string& state : p.states) *os << " " << state;
    *os << " }";
}

inline Placement placement(Display* display, ::Window window) {
    return sparingErrors(display, [&] {
        Placement p;
        p.area = geometry(display, window);
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &actual, &format, &count, &after, &data) == Success &&
            data) {
            const auto* sides = reinterpret_cast<const unsigned long*>(data);
            p.framed = format == 32 && std::any_of(sides, sides + count, [](unsigned long side) { return side > 0; });
            XFree(data);
        }
        const std::string prefix = "_NET_WM_STATE_";
        for (const Atom atom : listProperty(display, window, "_NET_WM_STATE", XA_ATOM)) {
            char* name = XGetAtomName(display, atom);
            if (!name) continue;
            const std::string state(name);
            XFree(name);
            // Where the focus is, which some window managers (IceWM) say
            // among the states: never one a window asks for.
            if (state == "_NET_WM_STATE_FOCUSED") continue;
            p.states.insert(state.rfind(prefix, 0) == 0 ? state.substr(prefix.size()) : state);
        }
        return p;
    });
}

// Whether the window is on the screen: mapped, and so are all above it.
inline bool viewable(Display* display, ::Window window) {
    return sparingErrors(display, [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    });
}

// Whether the window manager keeps the window minimised (iconic, in the
// terms of the window's WM_STATE, which only the window manager writes).
inline bool minimised(Display* display, ::Window window) {
    return sparingErrors(display, [&] {
        const Atom type = XInternAtom(display, "WM_STATE", False);
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool iconic = false;
        if (XGetWindowProperty(display, window, type, 0, 2, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data) {
            iconic = format == 32 && count >= 1 && *reinterpret_cast<const unsigned long*>(data) == IconicState;
            XFree(data);
        }
        return iconic;
    });
}

// Has the display report what changes on the screen and in the window
// manager's properties (the root's children move and its properties
// change), and on the window itself when one is given, to waitOnDisplay.
inline void watch(Display* display, ::Window window = 0) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask | PropertyChangeMask);
    if (window)
        sparingErrors(display, [&] { return XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask); });
    XFlush(display);
}

// Waits for a condition on what the display shows, looking again each time
// it reports an event (see watch). The deadline decides nothing in a
// working run: it only ends a broken one.
inline bool waitOnDisplay(Display* display, const std::function<bool()>& condition, double seconds = 60.0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds * kPatience);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (condition()) return true;
        // Events that came in while the condition was looked at.
        if (XPending(display) > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return condition();
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// The window managers a player may have, each with its own ways: openbox,
// the stacking window manager of Debian's lighter desktops; IceWM, which
// has a taskbar and keeps the states a window is mapped with in its own
// way; and fluxbox, with a toolbar along the screen's bottom edge and its
// own placement of windows (its style's wallpaper is set with hsetroot, as
// on a desktop: without a program for it, fluxbox puts up a window that
// says so).
enum class Manager { Openbox, IceWM, Fluxbox };

// Its program, and its name in test names.
struct ManagerNames {
    const char* program;
    const char* name;
};

inline const ManagerNames& namesOf(Manager manager) {
    static constexpr ManagerNames names[] = {{"openbox", "Openbox"}, {"icewm", "IceWM"}, {"fluxbox", "Fluxbox"}};
    return names[static_cast<int>(manager)];
}

inline const char* programOf(Manager manager) { return namesOf(manager).program; }

inline std::string nameOf(Manager manager) { return namesOf(manager).name; }

inline void PrintTo(Manager manager, std::ostream* os) { *os << nameOf(manager); }

// Names the tests of a suite run under each window manager after it.
struct NamedByManager {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& info) const {
        return nameOf(info.param);
    }
};

// Whether the window manager's program is installed (scripts/setup.sh).
inline bool installed(Manager manager) {
    return std::system(("command -v " + std::string(programOf(manager)) + " >/dev/null").c_str()) == 0;
}

// A window manager on a display for as long as the object lives. Its home
// (where it would read a person's settings and write its logs) is a folder
// of its own.
//
// Openbox owns the display and names itself (what runs looks for) at the
// very start of its start-up. A request to map a window that comes in the
// rest of it is read then, but handled only once some later event wakes
// openbox: the window stays unmapped, and SDL, which waits for the window
// to be mapped when it shows it, waits for ever. So openbox runs once it
// runs the command it is given for after its start-up, which says so
// through a FIFO. A desktop session starts its programs the same way
// (openbox-session's autostart); a person's game comes long after, on a
// desktop whose other programs keep openbox busy with events.
class WindowManager {
public:
    WindowManager(const std::string& display, Manager manager) : manager_(manager) {
        std::string startup;
        if (manager == Manager::Openbox) {
            const std::string fifo = home_.file("started");
            if (mkfifo(fifo.c_str(), 0600) != 0) return;
            started_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (started_ < 0) return;
            // Opened for reading and writing, the FIFO never blocks the
            // command, whether or not anyone still listens.
            startup = "sh -c \"echo 1<> '" + fifo + "'\"";
        }
        pid_ = fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", home_.path().c_str(), 1);
            setenv("XDG_CACHE_HOME", home_.path().c_str(), 1);
            setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
            if (manager == Manager::Openbox)
                execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
            else
                execlp(programOf(manager), programOf(manager), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowManager() {
        if (pid_ > 0) {
            // fluxbox answers SIGTERM with a call to the X server from its
            // signal handler, which hangs for good when the signal comes
            // in the middle of another call (as it does while the window
            // of a test that just ended goes): it is killed outright. The
            // display goes next, so nothing needs its orderly end.
            kill(pid_, manager_ == Manager::Fluxbox ? SIGKILL : SIGTERM);
            waitForChild(pid_, 60 * kPatience);
        }
        if (started_ >= 0) close(started_);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether the window manager runs the display: it holds the display's
    // window-manager selection (fluxbox takes none) and names its check
    // window on the root, as SDL looks for it when its video starts.
    bool runs(Display* display) const {
        return sparingErrors(display, [&] {
            if (manager_ != Manager::Fluxbox && XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) == 0)
                return false;
            const std::set<Atom> named =
                listProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
            if (named.size() != 1) return false;
            const ::Window check = *named.begin();
            return listProperty(display, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) == named;
        });
    }

    // Waits until it runs the display (see watch), its start-up over.
    bool waitUntilRunning(Display* display) {
        return pid_ > 0 && startedUp() && waitOnDisplay(display, [&] { return runs(display); });
    }

private:
    // Whether its start-up is over, as far as the start-up command tells.
    bool startedUp() {
        if (started_ < 0) return true;
        pollfd p{started_, POLLIN, 0};
        char word[8];
        if (poll(&p, 1, static_cast<int>(60000 * kPatience)) <= 0 || read(started_, word, sizeof word) <= 0)
            return false;
        close(started_);
        started_ = -1;
        return true;
    }

    Manager manager_;
    TempDir home_;
    pid_t pid_ = -1;
    // The read end of the FIFO the start-up command writes to, until it did.
    int started_ = -1;
};

} // namespace vorn::test
