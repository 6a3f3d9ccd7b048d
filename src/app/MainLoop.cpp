#include "app/MainLoop.h"

#include "app/Application.h"
#include "core/Keys.h"
#include "core/Log.h"
#include "core/OutOfMemory.h"
#include "core/Platform.h"
#include "services/UserManager.h"
#include "app/WindowWin.h"

#include "platform/win32_ext.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace vorn {

namespace {

// Taken during static initialisation, as near to the process start as the
// program gets, for the start-up time in the log.
const auto processStart = std::chrono::steady_clock::now();

// A termination request (the system shutting down, a service manager
// stopping the program, Ctrl+C) is handled as a closed window: the main loop
// takes it up at its next frame and ends the run the ordinary way, saving
// the players on the main thread. The handler, on a thread of its own,
// touches nothing of the main thread's: it only watches that the run goes
// on, and ends the process without saving when the main loop takes no step
// for the hang limit. What the frames saved is then on disk (a save
// replaces the file whole, so one cut short leaves it as it was); only a
// change that waited for the next frame's save is lost.
std::atomic<bool> terminationRequested{false};
// How long the main loop may take no step, once a request waits for it,
// before the program is taken for hung. Far beyond any frame of a loaded
// machine, but a load on the main thread is one step however long it takes:
// the set-up, a screen's own loading (the splash's scene, a screen that
// loads its files as it starts) and the shutdown beat only when they end.
// A request that meets such a load longer than this (a data tree that
// reads for minutes, a load that never ends) ends the program without its
// last save, as a hung one. Beating from inside the loads would keep a load
// that never ends from ever being ended. Counted in the watch's own naps,
// so that a machine too busy to run the watch does not count against the
// main loop either.
std::atomic<int> hangLimitMs{10000};
// The run the handler watches: set while one goes on, numbered so that a
// watch of an ended run never judges the next one.
std::atomic<bool> running{false};
std::atomic<unsigned> runNumber{0};
// Moved by the main loop at every frame and every step of its ending.
std::atomic<unsigned> heartbeat{0};

void beat() { heartbeat.fetch_add(1, std::memory_order_relaxed); }

// Returning from the handler would let the next request through to the
// signal's default end while the run still saves: the handler waits here
// for the run to end.
void watchTheEnding(DWORD event) {
    log("Termination requested (control event %u)", static_cast<unsigned>(event));
    const unsigned run = runNumber.load();
    unsigned seen = heartbeat.load();
    int quietMs = 0;
    while (running.load() && runNumber.load() == run) {
        Sleep(50);
        const unsigned now = heartbeat.load();
        if (now != seen) {
            seen = now;
            quietMs = 0;
            continue;
        }
        quietMs += 50;
        if (quietMs < hangLimitMs.load()) continue;
        log("The program has not answered for %d s since the termination request; it ends without saving",
            quietMs / 1000);
        Logger::endStandardOutput();
        ExitProcess(1);
    }
}

// A process that ends while a run goes on (Xlib ends it when the display
// goes) ends that run: a request being watched then has nothing left to
// wait for, and the layer holds the exit until the watch is over.
void runEndsWithTheProcess() { running = false; }

BOOL WINAPI onTermination(DWORD event) {
    // Before anything is said, so that nothing said can hold it back.
    terminationRequested = true;
    endingForLackOfMemory("termination watcher", [event] { watchTheEnding(event); });
    return TRUE;
}

std::array<int, 256> makeKeyTable() {
    std::array<int, 256> table{};
    table[VK_ESCAPE] = KEY_ESCAPE;
    for (int i = 0; i < 12; ++i) table[static_cast<size_t>(VK_F1 + i)] = KEY_F1 + i;
    table[VK_RETURN] = KEY_ENTER;
    table[VK_SPACE] = KEY_SPACE;
    table[VK_BACK] = KEY_BACKSPACE;
    table[VK_LEFT] = KEY_LEFT;
    table[VK_RIGHT] = KEY_RIGHT;
    table[VK_UP] = KEY_UP;
    table[VK_DOWN] = KEY_DOWN;
    table[0x0A] = KEY_LINEFEED;
    const char* rows = "ASDFGHJKLQWERTYUIOPZXCVBNM";
    for (int i = 0; rows[i]; ++i) table[static_cast<unsigned char>(rows[i])] = KEY_A + i;
    for (int i = 0; i < 10; ++i) table[static_cast<unsigned char>('0' + i)] = KEY_0 + i;
    return table;
}

// Client positions come as two signed 16-bit halves: left of or above the
// window they are negative.
glm::vec2 pointOf(LPARAM lParam) {
    const auto x = static_cast<SHORT>(LOWORD(lParam));
    const auto y = static_cast<SHORT>(HIWORD(lParam));
    return {static_cast<float>(x), static_cast<float>(y)};
}

} // namespace

int MainLoop::engineKey(unsigned virtualKey) {
    static const std::array<int, 256> table = makeKeyTable();
    return virtualKey < table.size() ? table[virtualKey] : KEY_NONE;
}

void MainLoop::setHangLimitForTesting(int milliseconds) { hangLimitMs = milliseconds > 0 ? milliseconds : 10000; }

void MainLoop::start() { last_ = Platform::instance()->millisecondsSinceStart(); }

float MainLoop::tick() {
    const std::uint32_t now = Platform::instance()->millisecondsSinceStart();
    const std::uint32_t elapsed = now - last_;
    last_ = now;
    return static_cast<float>(static_cast<double>(elapsed) / 1000.0);
}

void MainLoop::character(std::uint32_t unit) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = unit;
        return;
    }
    std::uint32_t cp = unit;
    std::wstring units(1, static_cast<wchar_t>(unit));
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!highSurrogate_) return;
        cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
        units.insert(units.begin(), static_cast<wchar_t>(highSurrogate_));
    }
    highSurrogate_ = 0;
    // Control characters (Ctrl+V gives 0x16, Tab 9, Enter 13) are keys, not text.
    if (cp < 0x20 || cp == 0x7F || cp > 0x10FFFF) return;
    const std::string text = Platform::instance()->utf16ToUtf8(units);
    log("WM_CHAR %s", text.c_str());
    app_.textInput(text);
}

void MainLoop::handleMessage(const MSG& msg) {
    switch (msg.message) {
    case WM_CLOSE:
    case WM_QUIT:
        app_.quit();
        break;
    case WM_KEYDOWN:
        if (msg.wParam <= 255) app_.keyDown(engineKey(static_cast<unsigned>(msg.wParam)));
        break;
    case WM_KEYUP:
        if (msg.wParam <= 255) app_.keyUp(engineKey(static_cast<unsigned>(msg.wParam)));
        break;
    case WM_CHAR:
        character(static_cast<std::uint32_t>(msg.wParam));
        break;
    case WM_SYSKEYUP: {
        const int key = engineKey(static_cast<unsigned>(msg.wParam));
        if (key == KEY_ENTER || key == KEY_LINEFEED) {
            Platform* platform = Platform::instance();
            platform->setFullscreen(!platform->isFullscreen());
        }
        break;
    }
    case WM_MOUSEMOVE:
        app_.mouseMove(pointOf(msg.lParam), BUTTON_LEFT);
        break;
    case WM_LBUTTONDOWN:
        app_.mouseDown(pointOf(msg.lParam), BUTTON_LEFT);
        break;
    case WM_LBUTTONUP:
        app_.mouseUp(pointOf(msg.lParam), BUTTON_LEFT);
        break;
    case WM_RBUTTONDOWN:
        app_.mouseDown(pointOf(msg.lParam), BUTTON_RIGHT);
        break;
    case WM_RBUTTONUP:
        app_.mouseUp(pointOf(msg.lParam), BUTTON_RIGHT);
        break;
    default:
        break;
    }
}

int MainLoop::run() {
    Application::setInstance(&app_);
    terminationRequested = false;
    runNumber.fetch_add(1);
    running = true;
    SetConsoleCtrlHandler(&onTermination, TRUE);
    // Registered after the layer's own exit handler (the first handler
    // added registers it), which holds the exit for a request being handed
    // out: so run before it.
    static const bool endsWithTheProcess = std::atexit(&runEndsWithTheProcess) == 0;
    (void)endsWithTheProcess;
    struct Unregister {
        ~Unregister() {
            running = false;
            SetConsoleCtrlHandler(&onTermination, FALSE);
        }
    } unregister;
    app_.beforeRun();

    const glm::vec2 desktop = Platform::instance()->desktopSize();
    if (desktop.x <= 0.0f || desktop.y <= 0.0f) {
        log("Error: no display to open the window on");
        MessageBoxA(nullptr, "No display to open the game window on.", "Error", MB_OK | MB_ICONERROR);
        return 1;
    }

    // The renderer the window makes stays the global one after the run.
    auto window = std::make_unique<WindowWin>(app_.defaultWindowSize(), app_.isFullscreen());
    Platform::instance()->setWindow(window.get());
    if (!window->isReady()) {
        Platform::instance()->setWindow(nullptr);
        window->destroy();
        return 1;
    }
    app_.setup();

    MSG msg{};
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    start();
    bool firstFrame = true;
    bool quit = false;
    while (!quit) {
        beat();
        if (terminationRequested.exchange(false)) app_.quit();
        const float dt = tick();
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            handleMessage(msg);
        }
        window->frame(dt);
        if (firstFrame) {
            firstFrame = false;
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - processStart);
            log("first frame presented %lld ms after start", static_cast<long long>(ms.count()));
            vornReturnLargeBlocks();
        }
        quit = app_.isQuitRequested();
    }

    beat();
    app_.shutdown();
    beat();
    // Here, and not at process exit, while everything it needs still lives.
    UserManager::saveAtExit();
    beat();
    Platform::instance()->setWindow(nullptr);
    window->destroy();
    return app_.exitStatus();
}

int runMainLoop(Application* app) {
    if (!app) return 1;
    int status = 1;
    endingForLackOfMemory("main loop", [&] { status = MainLoop(*app).run(); });
    return status;
}

} // namespace vorn
