#pragma once

// A small window to draw in through our Direct3D layer on OpenGL (under
// Xvfb and Mesa in the scripts), for the drawing tests and the benchmarks
// that draw for real. Header-only, so benchmarks can use it too.

#include "render/Render.h"
#include "render/RenderD3D.h"

#include "platform/d3d9_hooks.h"
#include "platform/win32.h"

#include <cstdlib>
#include <memory>

namespace vorn::test {

class DrawingWindow {
public:
    // handle() is null where no window opens.
    DrawingWindow(int width, int height) {
        // A message box would wait for a click nobody gives.
        setenv("VORN_HEADLESS", "1", 1);
        // Devices present at once: waiting for the display would pace every
        // test and figure to its rate.
        vornD3D9SetSwapInterval(0);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = className;
        // Refused, harmlessly, while another of these windows holds the class.
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, className, L"drawing", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    }

    // A device made over the window and still alive loses its context with
    // the window, and is lost from then on.
    ~DrawingWindow() {
        if (window_) DestroyWindow(window_);
        UnregisterClassW(className, nullptr);
    }

    DrawingWindow(const DrawingWindow&) = delete;
    DrawingWindow& operator=(const DrawingWindow&) = delete;

    HWND handle() const { return window_; }

    // Without a display named there is nothing to draw on; with one, a
    // window that cannot be made is a fault.
    static bool displayNamed() {
        const char* display = std::getenv("DISPLAY");
        return display && *display;
    }

private:
    static constexpr const wchar_t* className = L"VORNDRAWINGWINDOW";
    HWND window_ = nullptr;
};

// The Direct3D renderer over the window, made the current renderer; null,
// and no current renderer, where it gets no device.
inline std::unique_ptr<d3d::RenderD3D> rendererOver(HWND window) {
    if (!window) return nullptr;
    auto render = std::make_unique<d3d::RenderD3D>();
    render->setWindow(window);
    Render::setInstance(render.get());
    if (render->setup()) return render;
    Render::setInstance(nullptr);
    return nullptr;
}

} // namespace vorn::test
