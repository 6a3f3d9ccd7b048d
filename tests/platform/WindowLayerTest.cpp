// The layer's windows and messages on a real X server (scripts/test.sh runs
// the tests under Xvfb), and the engine's window on top of them.
#include "app/Application.h"
#include "core/DataSource.h"
#include "core/Platform.h"
#include "app/WindowWin.h"
#include "render/RenderD3D.h"

#include "platform/sdl_window.h"
#include "platform/win32.h"

#include "support/ProcessState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// Last: Xlib's macros (None, Bool) would rename what the headers above declare.
#include "support/XServer.h"

namespace {

std::vector<UINT>* seen = nullptr;
UINT handledClose = 0;

LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (seen) seen->push_back(message);
    if (message == WM_CREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        return cs && cs->lpCreateParams ? -1 : 0;
    }
    if (message == WM_CLOSE) {
        ++handledClose;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        seen = &messages;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &recordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TestClass";
        ASSERT_NE(RegisterClassExW(&wc), 0);
        EXPECT_EQ(RegisterClassExW(&wc), 0) << "a class registers once";
    }
    void TearDown() override {
        seen = nullptr;
        UnregisterClassW(L"TestClass", GetModuleHandleW(nullptr));
    }

    HWND create(DWORD style = WS_POPUP | WS_VISIBLE, LPVOID param = nullptr) {
        return CreateWindowExW(0, L"TestClass", L"test", style, 10, 20, 300, 200, nullptr, nullptr,
                               GetModuleHandleW(nullptr), param);
    }

    std::vector<UINT> messages;
};

TEST_F(WindowLayer, CreationAndDestructionTellTheWindowProcedure) {
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    int refuse = 1;
    EXPECT_EQ(create(WS_POPUP, &refuse), nullptr) << "WM_CREATE answering -1 refuses the window";
    messages.clear();

    const HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_NE(vornSdlWindow(hwnd), nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), static_cast<UINT>(WM_CREATE));
    EXPECT_FALSE(UnregisterClassW(L"TestClass", GetModuleHandleW(nullptr))) << "the class still has a window";

    messages.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(messages, (std::vector<UINT>{WM_DESTROY}));
    EXPECT_EQ(vornSdlWindow(hwnd), nullptr);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(UnregisterClassW(L"TestClass", GetModuleHandleW(nullptr)));
    EXPECT_FALSE(UnregisterClassW(L"TestClass", GetModuleHandleW(nullptr)));
}

TEST_F(WindowLayer, PostedMessagesComeBackInOrderAndDispatchToTheWindow) {
    const HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {} // whatever the server said on mapping
    messages.clear();

    ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, 7, 8));
    PostQuitMessage(3);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 7u);
    DispatchMessageW(&msg);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_USER + 1}));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST_F(WindowLayer, AltF4ReachesTheWindowProcedureAsAClose) {
    const HWND hwnd = create();
    ASSERT_NE(hwnd, nullptr);
    handledClose = 0;
    const LPARAM altHeld = static_cast<LPARAM>((1u << 29) | 1u);
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, altHeld);
    EXPECT_EQ(handledClose, 1u);
    SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F5, altHeld);
    SendMessageW(hwnd, WM_KEYDOWN, VK_F4, 1);
    EXPECT_EQ(handledClose, 1u);
    EXPECT_NE(vornSdlWindow(hwnd), nullptr) << "the procedure decides whether the window goes";
    DestroyWindow(hwnd);
}

TEST_F(WindowLayer, StylesAndRectanglesReadBackAsSet) {
    const HWND hwnd = create(vorn::WindowWin::windowedStyle);
    ASSERT_NE(hwnd, nullptr);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE))),
              static_cast<DWORD>(vorn::WindowWin::windowedStyle));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    ASSERT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 640, 480, SWP_FRAMECHANGED));
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 5, 6, 0, 0, SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 645);
    DestroyWindow(hwnd);
}

TEST_F(WindowLayer, DesktopSizeIsTheScreenUnlessOverridden) {
    RECT desktop{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_GT(desktop.right, 0);
    EXPECT_EQ(desktop.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(desktop.bottom, GetSystemMetrics(SM_CYSCREEN));
    vornSetDesktopSize(1920, 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(vorn::Platform::instance()->desktopSize(), glm::vec2(1920, 1080));
    EXPECT_TRUE(vorn::Platform::instance()->isLargeScreen());
    vornSetDesktopSize(0, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.right);
}

TEST_F(WindowLayer, IconResourcesAreOurPngs) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    EXPECT_NE(LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR), nullptr);
    EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(999), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR), nullptr);
    EXPECT_EQ(LoadImageW(module, L"name", IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

// The working folder is another for as long as the object lives.
struct InTree {
    std::filesystem::path previous = std::filesystem::current_path();
    explicit InTree(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
    ~InTree() { std::filesystem::current_path(previous); }
};

// The window's big and small icons are one picture: its file is read once,
// and the second load needs it no more.
TEST_F(WindowLayer, AnIconResourceIsReadOnce) {
    const vorn::test::TempDir tree;
    std::filesystem::create_directories(tree.path() / "data/icons");
    std::filesystem::copy_file("data/icons/101.png", tree.file("data/icons/7.png"));
    const HINSTANCE module = GetModuleHandleW(nullptr);
    HANDLE bigIcon = nullptr;
    HANDLE smallIcon = nullptr;
    {
        const InTree inTree(tree.path());
        bigIcon = LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR);
        std::filesystem::remove("data/icons/7.png");
        smallIcon = LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
    }
    EXPECT_NE(bigIcon, nullptr);
    EXPECT_EQ(smallIcon, bigIcon);
}

// Icons read from resources are kept for the run, and the windowing reset
// that runs between tests lets them go: whatever ran before, a test meets
// the resource files as it finds them.
TEST_F(WindowLayer, AfterTheWindowingResetIconResourcesAreReadAnew) {
    const vorn::test::TempDir tree;
    std::filesystem::create_directories(tree.path() / "data/icons");
    std::filesystem::copy_file("data/icons/101.png", tree.file("data/icons/7.png"));
    const InTree inTree(tree.path());
    const HINSTANCE module = GetModuleHandleW(nullptr);
    EXPECT_NE(LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR), nullptr);
    vornResetWindowingForTests();
    std::filesystem::remove("data/icons/7.png");
    EXPECT_EQ(LoadImageW(module, MAKEINTRESOURCEW(7), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR), nullptr)
        << "the icon read before the reset came back";
}

TEST(WindowWinGeometry, WindowedRectangleIsCentredAroundTheClientArea) {
    const RECT r = vorn::WindowWin::windowedRect({1152, 864}, 3, 3, 23, 1920, 1080);
    EXPECT_EQ(r.left, 381);
    EXPECT_EQ(r.top, 93);
    EXPECT_EQ(r.right - r.left, 1158);
    EXPECT_EQ(r.bottom - r.top, 893);
}

class WindowApp : public vorn::Application {
public:
    glm::vec2 designSize() override { return {1024, 768}; }
    std::string windowTitle() override { return "Window test"; }
    std::string dataFolderName() override { return "VornTest"; }
    void setup() override {}
    void quit() override {
        ++quits;
        Application::quit();
    }
    void activate() override {
        ++gains;
        Application::activate();
    }
    void deactivate() override {
        ++losses;
        Application::deactivate();
    }
    int quits = 0;
    // Focus gained and lost, as the window procedure heard of them.
    int gains = 0;
    int losses = 0;
};

class EngineWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        vorn::Application::setInstance(&app);
        vorn::Platform::instance()->setDesktopSizeForTesting({0, 0});
    }
    void TearDown() override { vorn::Application::setInstance(nullptr); }
    WindowApp app;
};

// An unchanged frame is not drawn again, but once the window system says
// the window lost its picture, the next frame is.
TEST_F(EngineWindow, AWindowThatLostItsPictureHasTheNextFrameDrawnInFull) {
    app.setFullscreen(false);
    vorn::WindowWin window(app.defaultWindowSize(), false);
    ASSERT_TRUE(window.isReady());
    vorn::Platform::instance()->setWindow(&window);
    window.frame(0.016f);
    window.frame(0.016f);
    const std::uint64_t repeated = window.render()->repeatedFrames();
    window.frame(0.016f);
    EXPECT_EQ(window.render()->repeatedFrames(), repeated + 1);
    SendMessageW(vorn::WindowWin::handle(), WM_PAINT, 0, 0);
    window.frame(0.016f);
    EXPECT_EQ(window.render()->repeatedFrames(), repeated + 1);
    window.frame(0.016f);
    EXPECT_EQ(window.render()->repeatedFrames(), repeated + 2);
    vorn::Platform::instance()->setWindow(nullptr);
    window.destroy();
}

TEST_F(EngineWindow, SwitchesModesAndKeepsTheWindowOnClose) {
    vorn::WindowWin window(app.defaultWindowSize(), false);
    ASSERT_TRUE(window.isReady());
    vorn::Platform::instance()->setWindow(&window);
    const HWND hwnd = vorn::WindowWin::handle();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(vorn::Render::instance(), static_cast<vorn::Render*>(window.render()));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), vorn::WindowWin::windowedStyle);
    app.setFullscreen(false);

    // Alt+Enter goes through the platform, which tells the window, which tells the application.
    vorn::Platform::instance()->setFullscreen(true);
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_TRUE(app.isFullscreen());
    EXPECT_TRUE(vorn::DataSource::get("@settings.fullscreen")->value().asBool());
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), vorn::WindowWin::fullscreenStyle);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    window.frame(0.016f);

    SendMessageW(hwnd, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(app.isActive());
    SendMessageW(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(app.isActive());

    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.quits, 2);
    EXPECT_TRUE(app.isQuitRequested());
    EXPECT_NE(vornSdlWindow(hwnd), nullptr);

    vorn::Platform::instance()->setWindow(nullptr);
    window.destroy();
    EXPECT_EQ(vornSdlWindow(hwnd), nullptr);
    EXPECT_EQ(vorn::WindowWin::handle(), nullptr);
}

// Whether the device's back buffer is width x height: reading it back into
// a surface of another size is refused.
bool backBufferIs(IDirect3DDevice9* device, UINT width, UINT height) {
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    bool same = false;
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK &&
        device->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
            D3D_OK) {
        same = device->GetRenderTargetData(back, copy) == D3D_OK;
    }
    if (copy) copy->Release();
    if (back) back->Release();
    return same;
}

TEST_F(EngineWindow, ModeSwitchesSizeTheBackBufferToTheScreenThenTheDefaultWindow) {
    vornSetDesktopSize(1600, 900);
    app.setFullscreen(false);
    const glm::vec2 windowed = app.defaultWindowSize();
    ASSERT_NEAR(windowed.x, 960.0f, 1e-3);
    ASSERT_NEAR(windowed.y, 720.0f, 1e-3);
    {
        vorn::WindowWin window(windowed, false);
        ASSERT_TRUE(window.isReady());
        vorn::Platform::instance()->setWindow(&window);
        IDirect3DDevice9* device = window.render()->device();
        EXPECT_TRUE(backBufferIs(device, 960, 720));

        vorn::Platform::instance()->setFullscreen(true);
        EXPECT_TRUE(backBufferIs(device, 1600, 900));
        window.frame(0.016f);

        // Back to the client size, not the outer rectangle with its frame.
        vorn::Platform::instance()->setFullscreen(false);
        EXPECT_TRUE(backBufferIs(device, 960, 720));
        window.frame(0.016f);

        vorn::Platform::instance()->setWindow(nullptr);
        window.destroy();
    }
    vornSetDesktopSize(0, 0);
}

// The engine's window under a window manager, as on every desktop: full
// screen is the window manager's full-screen state, the whole screen with
// no frame; the window mode is framed, with its client area where the
// window's rectangle puts it and nothing of full screen's (kept above
// other windows) left; and switching back and forth comes to the same two
// every time. On an X server of the test's own: the suite's runs without a
// window manager, with other tests on it at the same time.
class OnAWindowManager : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

    void start(vorn::test::Manager manager) {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0 ||
            !vorn::test::installed(manager))
            GTEST_SKIP() << "needs Xvfb, xdotool and " << vorn::test::programOf(manager) << " (scripts/setup.sh)";
        screen_ = std::make_unique<vorn::test::VirtualScreen>(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(screen_->ok()) << "no X server";
        display_ = XOpenDisplay(screen_->name().c_str());
        ASSERT_NE(display_, nullptr);
        vorn::test::watch(display_);
        manager_ = std::make_unique<vorn::test::WindowManager>(screen_->name(), manager);
        ASSERT_TRUE(manager_->waitUntilRunning(display_))
            << vorn::test::programOf(manager) << " never took the display";
        // The layer meets the display named here when its video starts, at
        // the first window or desktop query.
        setenv("DISPLAY", screen_->name().c_str(), 1);
        vorn::Application::setInstance(&app_);
        vorn::Platform::instance()->setDesktopSizeForTesting({0, 0});
    }

    void TearDown() override {
        // The layer and the renderer let go of the display before its server ends.
        vorn::test::ProcessStateReset::resetEngineAndGame();
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        manager_.reset();
        screen_.reset();
    }

    // Waits for a condition on the display and on what the engine heard
    // of it; whether it came. The layer hears from the display as the run
    // loop has it do, at each look for a message; what it hears may come
    // after the last event the display reports to the test, so it looks
    // again every few milliseconds as well.
    bool until(const std::function<bool()>& condition) const {
        const auto look = [&] {
            MSG msg{};
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            return condition();
        };
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(30 * vorn::test::kPatience);
        while (!look()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
            }
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            poll(&p, 1, 10);
        }
        return true;
    }

    // Waits for the window to be placed so and shown; its placement then.
    vorn::test::Placement placedAs(Window window, const vorn::test::Placement& wanted) const {
        until([&] {
            return vorn::test::placement(display_, window) == wanted && vorn::test::viewable(display_, window);
        });
        return vorn::test::placement(display_, window);
    }

    // The engine's window on the screen once it shows; 0 when it never does.
    Window shown() const {
        Window found = 0;
        until([&] {
            return (found = vorn::test::findWindow(display_, DefaultRootWindow(display_), "Window test")) != 0;
        });
        if (found) vorn::test::watch(display_, found);
        return found;
    }

    const vorn::test::Placement fullScreen_{{0, 0, kScreenWidth, kScreenHeight}, false, {"ABOVE", "FULLSCREEN"}};

    // The window mode of a window of that client size: framed, its client
    // area where the window's rectangle puts it, in no state.
    static vorn::test::Placement windowMode(glm::vec2 client) {
        const int frameX = GetSystemMetrics(SM_CXFIXEDFRAME);
        const int frameY = GetSystemMetrics(SM_CYFIXEDFRAME);
        const int caption = GetSystemMetrics(SM_CYCAPTION);
        const RECT outer = vorn::WindowWin::windowedRect(client, frameX, frameY, caption, kScreenWidth, kScreenHeight);
        return {{static_cast<int>(outer.left) + frameX, static_cast<int>(outer.top) + frameY + caption,
                 static_cast<int>(client.x), static_cast<int>(client.y)},
                true,
                {}};
    }

    WindowApp app_;
    std::unique_ptr<vorn::test::VirtualScreen> screen_;
    Display* display_ = nullptr;
    std::unique_ptr<vorn::test::WindowManager> manager_;
};

// Under each window manager.
class EachWindowManager : public OnAWindowManager, public ::testing::WithParamInterface<vorn::test::Manager> {
protected:
    void SetUp() override { start(GetParam()); }
};

// What every test under a window manager starts from: once the harness
// says the manager runs, a window mapped at that moment is shown. SDL waits
// for that without a deadline when it shows a window, so a manager that
// leaves the request for later hangs the test in the show.
TEST_P(EachWindowManager, ShowsAWindowMappedAsSoonAsItRuns) {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 20, 300, 200, 0, 0, 0);
    vorn::test::watch(display_, window);
    XMapWindow(display_, window);
    EXPECT_TRUE(vorn::test::waitOnDisplay(display_, [&] { return vorn::test::viewable(display_, window); }))
        << "the window manager never mapped the window";
    XDestroyWindow(display_, window);
}

// Gone however the test ends: the next test needs the class and the display.
using Closing = std::unique_ptr<vorn::WindowWin, void (*)(vorn::WindowWin*)>;
Closing closing(vorn::WindowWin& window) {
    return Closing(&window, [](vorn::WindowWin* made) {
        vorn::Platform::instance()->setWindow(nullptr);
        made->destroy();
    });
}

// Under each window manager, starting in full screen or in a window.
class UnderAWindowManager : public OnAWindowManager,
                            public ::testing::WithParamInterface<std::tuple<vorn::test::Manager, bool>> {
protected:
    void SetUp() override { start(std::get<0>(GetParam())); }
    // Gone before the display.
    void TearDown() override {
        if (window_) {
            vorn::Platform::instance()->setWindow(nullptr);
            window_->destroy();
            window_.reset();
        }
        OnAWindowManager::TearDown();
    }

    bool startsFull() const { return std::get<1>(GetParam()); }

    // The engine's window, made in the mode the test starts in: the window
    // on the screen once it shows, 0 when it never does.
    Window openWindow() {
        app_.setFullscreen(startsFull());
        window_ = std::make_unique<vorn::WindowWin>(app_.defaultWindowSize(), startsFull());
        if (!window_->isReady()) return 0;
        vorn::Platform::instance()->setWindow(window_.get());
        return shown();
    }

    std::unique_ptr<vorn::WindowWin> window_;
};

TEST_P(UnderAWindowManager, FullScreenIsTheStateAndTheWindowModeSitsWhereItsRectangleSays) {
    const Window onScreen = openWindow();
    ASSERT_NE(onScreen, 0u) << "the window never showed";

    const vorn::test::Placement inAWindow = windowMode(app_.defaultWindowSize());
    bool full = startsFull();
    // Five times to the other mode and back.
    for (int step = 0; step <= 10; ++step) {
        if (step > 0) {
            full = !full;
            vorn::Platform::instance()->setFullscreen(full);
        }
        const vorn::test::Placement& wanted = full ? fullScreen_ : inAWindow;
        ASSERT_EQ(placedAs(onScreen, wanted), wanted) << "step " << step << (full ? ": full screen" : ": in a window");
    }
}

// A window-mode game left for another program and picked again comes back
// as the ordinary window it was, never kept above others, whether it had
// been in full screen before or not.
TEST_P(UnderAWindowManager, TheWindowModeStaysOrdinaryThroughActivations) {
    const Window onScreen = openWindow();
    ASSERT_NE(onScreen, 0u) << "the window never showed";
    if (startsFull()) {
        ASSERT_EQ(placedAs(onScreen, fullScreen_), fullScreen_);
        vorn::Platform::instance()->setFullscreen(false);
    }
    const vorn::test::Placement inAWindow = windowMode(app_.defaultWindowSize());
    ASSERT_EQ(placedAs(onScreen, inAWindow), inAWindow);
    const std::string id = std::to_string(onScreen);
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(screen_->xdotool("windowminimize " + id));
        ASSERT_TRUE(until([&] { return vorn::test::minimised(display_, onScreen) && !app_.isActive(); }))
            << "round " << round << ": never minimised";
        ASSERT_TRUE(screen_->xdotool("windowactivate " + id));
        ASSERT_TRUE(until([&] { return vorn::test::viewable(display_, onScreen) && app_.isActive(); }))
            << "round " << round << ": never came back";
        EXPECT_EQ(placedAs(onScreen, inAWindow), inAWindow) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowLayer, UnderAWindowManager,
                         ::testing::Combine(::testing::Values(vorn::test::Manager::Openbox, vorn::test::Manager::IceWM,
                                                              vorn::test::Manager::Fluxbox),
                                            ::testing::Values(true, false)),
                         [](const ::testing::TestParamInfo<std::tuple<vorn::test::Manager, bool>>& param) {
                             return vorn::test::nameOf(std::get<0>(param.param)) +
                                    (std::get<1>(param.param) ? "StartingFullScreen" : "StartingInAWindow");
                         });

// A person who leaves the game for another program minimises it, and
// picking its task brings it back as it was: in full screen, with one
// change of focus each way, again and again.
TEST_P(EachWindowManager, AMinimisedFullScreenWindowComesBackToFullScreen) {
    app_.setFullscreen(true);
    vorn::WindowWin window(app_.defaultWindowSize(), true);
    const Closing closed = closing(window);
    ASSERT_TRUE(window.isReady());
    vorn::Platform::instance()->setWindow(&window);
    const Window onScreen = shown();
    ASSERT_NE(onScreen, 0u) << "the window never showed";
    ASSERT_EQ(placedAs(onScreen, fullScreen_), fullScreen_);
    ASSERT_TRUE(until([&] { return app_.gains > 0; })) << "the window never had the focus";
    const int gains = app_.gains;
    const int losses = app_.losses;
    const std::string id = std::to_string(onScreen);
    for (int round = 1; round <= 2; ++round) {
        // A window that keeps coming back and going again changes the
        // focus over and over: that is a failure, not a wait.
        const auto changedTooOften = [&] { return app_.gains - gains > round || app_.losses - losses > round; };
        ASSERT_TRUE(screen_->xdotool("windowminimize " + id));
        EXPECT_TRUE(until(
            [&] { return (vorn::test::minimised(display_, onScreen) && !app_.isActive()) || changedTooOften(); }));
        EXPECT_TRUE(vorn::test::minimised(display_, onScreen)) << "round " << round;
        ASSERT_TRUE(screen_->xdotool("windowactivate " + id));
        EXPECT_TRUE(until([&] {
            return (vorn::test::placement(display_, onScreen) == fullScreen_ &&
                    vorn::test::viewable(display_, onScreen) && app_.isActive()) ||
                   changedTooOften();
        }));
        EXPECT_EQ(vorn::test::placement(display_, onScreen), fullScreen_) << "round " << round;
        EXPECT_TRUE(vorn::test::viewable(display_, onScreen)) << "round " << round;
        EXPECT_EQ(app_.losses - losses, round) << "focus lost, round " << round;
        EXPECT_EQ(app_.gains - gains, round) << "focus gained, round " << round;
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowLayer, EachWindowManager,
                         ::testing::Values(vorn::test::Manager::Openbox, vorn::test::Manager::IceWM,
                                           vorn::test::Manager::Fluxbox),
                         vorn::test::NamedByManager());

} // namespace
