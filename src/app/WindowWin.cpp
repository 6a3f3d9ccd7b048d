/*
 * Creates the game's single native Win32 window and a Direct3D renderer for it, switches the
 * window between a centred captioned frame and a topmost popup covering the screen, runs each
 * frame, and passes input on to the registered application. The constructor must run first: it
 * registers the window class, creates the window, stores its handle in a file-scope variable, then
 * makes the renderer and installs it as the global one. handle(), applyStyle() and destroy() all
 * work through that shared handle. Renderers are never freed with their window: each is kept in a
 * process-wide list that only resetForTests() empties.
 */
#include "app/WindowWin.h"

#include "app/Application.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/ResourceManager.h"
#include "render/RenderD3D.h"

#include <vector>

namespace vorn {

namespace {
// Set only once CreateWindowExW has succeeded; applyStyle() and destroy() do nothing with a null
// one, and destroy() and resetForTests() clear it.
HWND nativeWindow = nullptr;
// A narrow copy of the class name, because the log formats its text with %s.
const char* const classNameText = "VORNWNDCLASS";

// A function-local static, so the list exists before any window records into it; windows never
// delete the renderers listed here.
std::vector<d3d::RenderD3D*>& madeRenderers() {
    static std::vector<d3d::RenderD3D*> renderers;
    return renderers;
}

// Both logged and shown, because a failed start-up may have no window to show anything in; the
// message box blocks until it is closed.
void report(const char* text) {
    log("Error: %s", text);
    MessageBoxA(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}
} // namespace

HWND WindowWin::handle() { return nativeWindow; }

// The global renderer and the resource manager's renderer are cleared before the delete, so
// neither keeps a pointer to a freed renderer. The native window is forgotten here, not destroyed.
void WindowWin::resetForTests() {
    for (d3d::RenderD3D* render : madeRenderers()) {
        if (Render::instance() == render) Render::setInstance(nullptr);
        if (ResourceManager::instance()->render() == render) ResourceManager::instance()->setRender(nullptr);
        delete render;
    }
    madeRenderers().clear();
    nativeWindow = nullptr;
}

// The outer size is the client size plus two frames across and two frames plus the caption down,
// truncated to int. For example, an 800x600 client with frames of 3 and a caption of 23 on a
// 1920x1080 screen gives 806x629, left (1920-806)/2 = 557, top (1080-629)/2 = 225. A window larger
// than the screen gets a negative left or top.
RECT WindowWin::windowedRect(const glm::vec2& clientSize, int frameX, int frameY, int caption, int screenWidth,
                             int screenHeight) {
    const int width = static_cast<int>(static_cast<float>(2 * frameX) + clientSize.x);
    const int height = static_cast<int>(static_cast<float>(2 * frameY) + clientSize.y + static_cast<float>(caption));
    RECT r{};
    r.left = (screenWidth - width) / 2;
    r.top = (screenHeight - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
    return r;
}

// On a first failure, such as a class of the same name still being registered, the class is
// unregistered and registered once more before the attempt is given up.
bool WindowWin::registerClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    wc.lpfnWndProc = &WindowWin::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    if (RegisterClassExW(&wc)) return true;
    log("Error: Can't register window class %s", classNameText);
    log("trying again");
    UnregisterClassW(className, wc.hInstance);
    if (RegisterClassExW(&wc)) return true;
    log("Error: Can't register window class %s", classNameText);
    return false;
}

// Each early return leaves ready_ false, and MainLoop::run() then ends with status 1. The
// fixed-frame metrics match a frame that cannot be resized, and the fullscreen rectangle is the
// primary screen as reported by GetSystemMetrics; the platform's desktop size is only logged.
WindowWin::WindowWin(const glm::vec2& size, bool fullscreen) : fullscreen_(fullscreen), size_(size) {
    log("WindowWin sz: %f %f fs: %i", size.x, size.y, fullscreen ? 1 : 0);
    if (!registerClass()) {
        report("Can't register the window class.");
        return;
    }

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    windowedRect_ = windowedRect(size, GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME),
                                 GetSystemMetrics(SM_CYCAPTION), screenWidth, screenHeight);
    fullscreenRect_ = {0, 0, screenWidth, screenHeight};
    log("fullscreen size: %i %i", screenWidth, screenHeight);
    const glm::vec2 desktop = Platform::instance()->desktopSize();
    log("fullscreen (platform) size: %i %i", static_cast<int>(desktop.x), static_cast<int>(desktop.y));

    currentRect_ = fullscreen_ ? &fullscreenRect_ : &windowedRect_;
    currentStyle_ = (fullscreen_ ? fullscreenStyle_ : windowedStyle_) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const RECT& r = *currentRect_;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // The fullscreen window has no parent and takes the topmost extended style from the start; the
    // windowed one is parented to the desktop. Both titles are replaced just below when an
    // application is registered.
    const HWND hwnd = fullscreen_
        ? CreateWindowExW(WS_EX_TOPMOST, className, className, currentStyle_, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, nullptr, nullptr, instance, nullptr)
        : CreateWindowExW(0, className, L"", currentStyle_, r.left, r.top, r.right - r.left, r.bottom - r.top,
                          GetDesktopWindow(), nullptr, instance, nullptr);
    if (!hwnd) {
        report("Can't create the game window.");
        return;
    }
    // Stored before applyStyle() is called, because applyStyle() returns at once without a handle.
    nativeWindow = hwnd;
    ShowWindow(hwnd, SW_SHOW);
    if (Application* app = Application::instance())
        SetWindowTextW(hwnd, Platform::instance()->utf8ToUtf16(app->windowTitle()).c_str());
    applyStyle();

    // The small icon is set only when the big one loaded as well, so the window never ends up with
    // only a small icon.
    const HANDLE bigIcon = LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                      GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR);
    if (bigIcon) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    const HANDLE smallIcon = LoadImageW(instance, MAKEINTRESOURCEW(101), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR);
    if (bigIcon && smallIcon) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));

    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    ShowCursor(TRUE);

    // The renderer is recorded and made global before setup() runs, so a renderer whose setup
    // fails is still reachable by resetForTests().
    render_ = new d3d::RenderD3D();
    madeRenderers().push_back(render_);
    Render::setInstance(render_);
    ResourceManager::instance()->setRender(render_);
    // The renderer has told the person what went wrong.
    if (!render_->setup()) return;
    ready_ = true;
}

// SWP_FRAMECHANGED makes Windows recompute the frame for the style just written; without it, the
// old caption and border would stay until something else redrew the frame. The z-order argument
// adds or removes the window from the topmost band along with the extended style.
void WindowWin::applyStyle() {
    if (!nativeWindow) return;
    currentRect_ = fullscreen_ ? &fullscreenRect_ : &windowedRect_;
    currentStyle_ = fullscreen_ ? fullscreenStyle_ : windowedStyle_;
    SetWindowLongW(nativeWindow, GWL_STYLE, static_cast<LONG>(currentStyle_));
    LONG exStyle = GetWindowLongW(nativeWindow, GWL_EXSTYLE);
    const auto topmost = static_cast<LONG>(WS_EX_TOPMOST);
    exStyle = fullscreen_ ? (exStyle | topmost) : (exStyle & ~topmost);
    SetWindowLongW(nativeWindow, GWL_EXSTYLE, exStyle);
    const RECT& r = *currentRect_;
    SetWindowPos(nativeWindow, fullscreen_ ? HWND_TOPMOST : HWND_NOTOPMOST, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, SWP_FRAMECHANGED);
}

// The renderer is resized to the full screen or, when leaving fullscreen, to the application's
// default window size, falling back to the constructor's size when no application is registered. A
// renderer whose setup failed is not resized.
void WindowWin::setFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) return;
    fullscreen_ = fullscreen;
    applyStyle();
    Application* app = Application::instance();
    glm::vec2 size{static_cast<float>(fullscreenRect_.right - fullscreenRect_.left),
                   static_cast<float>(fullscreenRect_.bottom - fullscreenRect_.top)};
    if (!fullscreen) size = app ? app->defaultWindowSize() : size_;
    if (render_ && ready_) render_->resize(size);
    if (app) app->setFullscreen(fullscreen);
}

// Frame times are recorded after endFrame(), so the interval measured is the one from one finished
// frame to the next, tagged with the running screen.
void WindowWin::frame(float dt) {
    Application* app = Application::instance();
    if (render_) render_->beginFrame();
    if (app) app->update(dt);
    if (render_) render_->endFrame();
    frameTimes_.presented(Application::running().get());
}

void WindowWin::destroy() {
    // DestroyWindow delivers WM_DESTROY, which windowProc answers by posting the quit message. The
    // renderer is not deleted here.
    if (nativeWindow) DestroyWindow(nativeWindow);
    nativeWindow = nullptr;
    UnregisterClassW(className, GetModuleHandleW(nullptr));
}

LRESULT CALLBACK WindowWin::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Application* app = Application::instance();
    switch (message) {
    case WM_CREATE:
        log("WM_CREATE event");
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_DESTROY:
        // The posted WM_QUIT is taken from the queue by MainLoop's PeekMessageW loop, and its
        // handleMessage turns it into a quit.
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        // The window lost its picture: the next frame is drawn in full, not
        // taken as the one it already shows.
        if (Render* render = Render::instance()) render->forgetShownFrame();
        // Without validating, Windows would keep sending WM_PAINT for the same area.
        ValidateRect(hwnd, nullptr);
        return 0;
    // DefWindowProcW is not called, so the window is not destroyed here: the application quits,
    // and MainLoop::run() destroys the window once its loop ends.
    case WM_CLOSE:
        if (app) app->quit();
        return 0;
    case WM_ACTIVATEAPP:
        if (wParam) {
            log("focus gained");
            if (app) app->activate();
            if (app && app->isFullscreen()) ShowWindow(hwnd, SW_SHOW);
        } else {
            log("focus lost");
            if (app) app->deactivate();
            // A topmost window covering the screen is minimised when focus leaves it, so it does
            // not hide the application the person switched to.
            if (app && app->isFullscreen()) ShowWindow(hwnd, SW_MINIMIZE);
        }
        return 0;
    // Holding the pointer while a button is down, so that a release outside
    // the window still arrives and no drag or press is left hanging.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetCapture(hwnd);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // wParam carries the buttons still held after this release, so capture is kept while the
        // other button is down.
        if (!(wParam & (MK_LBUTTON | MK_RBUTTON))) ReleaseCapture();
        return 0;
    case WM_UNICHAR:
        // Only logged; text reaches the application through WM_CHAR and MainLoop::character().
        log("WM_UNICHAR %c", static_cast<int>(wParam));
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMSUSPEND) log("WM_POWERBROADCAST PBT_APMSUSPEND");
        return 0;
    case WM_DPICHANGED:
        log("WM_DPICHANGED");
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Input is passed on to the registered application.
bool WindowWin::keyDown(int key) {
    // Each of these forwarders answers false when no application is registered; otherwise it
    // returns what the application answers.
    Application* app = Application::instance();
    return app && app->keyDown(key);
}

bool WindowWin::keyUp(int key) {
    Application* app = Application::instance();
    return app && app->keyUp(key);
}

bool WindowWin::textInput(const std::string& text) {
    Application* app = Application::instance();
    return app && app->textInput(text);
}

bool WindowWin::mouseDown(const glm::vec2& point, eButtonName button) {
    Application* app = Application::instance();
    return app && app->mouseDown(point, button);
}

bool WindowWin::mouseUp(const glm::vec2& point, eButtonName button) {
    Application* app = Application::instance();
    return app && app->mouseUp(point, button);
}

bool WindowWin::mouseMove(const glm::vec2& point, eButtonName button) {
    Application* app = Application::instance();
    return app && app->mouseMove(point, button);
}

bool WindowWin::pointerEvent(const glm::vec2& point, eButtonName button) {
    Application* app = Application::instance();
    return app && app->pointerEvent(point, button);
}

bool WindowWin::scroll(const glm::vec2& delta) {
    Application* app = Application::instance();
    return app && app->scroll(delta);
}

void WindowWin::shutdown() {
    if (Application* app = Application::instance()) app->shutdown();
}

} // namespace vorn
