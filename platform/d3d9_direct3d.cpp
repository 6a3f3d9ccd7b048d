// The Direct3D object of our Direct3D 9 layer, and the layer's test hooks.

#include "platform/d3d9_gl.h"
#include "platform/d3d9_ext.h"
#include "platform/d3d9_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace d3d9gl {

namespace {

// A value of -1 means the hook has not been called; the hook stores only 0 or 1.
int requestedSwapInterval = -1;

} // namespace

// The hook takes precedence, then VORN_SWAP_INTERVAL, then the default of 1. A text that atoi
// reads as not positive, including a non-number, gives 0.
int swapIntervalSetting() {
    if (requestedSwapInterval >= 0) {
        return requestedSwapInterval;
    }
    if (const char* text = std::getenv("VORN_SWAP_INTERVAL")) {
        return std::atoi(text) > 0 ? 1 : 0;
    }
    return 1;
}

namespace {

// It starts with one reference, for the caller of Direct3DCreate9. Its destructor balances the
// video start made there.
class Direct3D final : public IDirect3D9 {
public:
    ~Direct3D() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    ULONG AddRef() override { return ++refs_; }

    ULONG Release() override { return releaseReference(refs_, this); }

    // Only display 0's desktop mode is reported, and always as X8R8G8B8; a negative refresh rate
    // is clamped to 0.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
        if (adapter != D3DADAPTER_DEFAULT || !mode) {
            return D3DERR_INVALIDCALL;
        }
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            std::fprintf(stderr, "d3d9: no desktop display mode: %s\n", SDL_GetError());
            return D3DERR_NOTAVAILABLE;
        }
        mode->Width = static_cast<UINT>(desktop.w);
        mode->Height = static_cast<UINT>(desktop.h);
        mode->RefreshRate = static_cast<UINT>(std::max(desktop.refresh_rate, 0));
        mode->Format = D3DFMT_X8R8G8B8;
        return D3D_OK;
    }

    // The device window is hDeviceWindow when it is set, and the focus window otherwise.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) override {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        if (adapter != D3DADAPTER_DEFAULT || !parameters) {
            return D3DERR_INVALIDCALL;
        }
        auto* created = new Device();
        const HRESULT result =
            created->init(parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow, parameters);
        if (FAILED(result)) {
            // Releasing the failed device runs its destructor, which retires any context init
            // managed to create.
            created->Release();
            return result;
        }
        *device = created;
        return D3D_OK;
    }

private:
    std::atomic<ULONG> refs_{1};
};

} // namespace

} // namespace d3d9gl

// A mismatched SDK version, or video that cannot start, gives null.
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "d3d9: no video: %s\n", SDL_GetError());
        return nullptr;
    }
    return new d3d9gl::Direct3D();
}

// Each hook tolerates a null device or texture, returning zero or empty, and otherwise assumes the
// object came from this layer.
std::uint64_t vornD3D9TextureWrites(IDirect3DDevice9* device) {
    return device ? static_cast<d3d9gl::Device*>(device)->textureWrites() : 0;
}

// Takes effect at the next device init through swapIntervalSetting; devices that already exist
// keep their interval.
void vornD3D9SetSwapInterval(int interval) { d3d9gl::requestedSwapInterval = interval > 0 ? 1 : 0; }

void vornD3D9SimulateDeviceLoss(IDirect3DDevice9* device, int lostCalls) {
    if (device) {
        static_cast<d3d9gl::Device*>(device)->simulateLoss(lostCalls);
    }
}

int vornD3D9PendingReleases(IDirect3DDevice9* device) {
    return device ? static_cast<d3d9gl::Device*>(device)->pendingReleases() : 0;
}

void vornD3D9KeepPresentedFrames(IDirect3DDevice9* device) {
    if (device) {
        static_cast<d3d9gl::Device*>(device)->keepPresentedFrames();
    }
}

DWORD vornD3D9PresentedPixel(IDirect3DDevice9* device, int x, int y) {
    return device ? static_cast<d3d9gl::Device*>(device)->presentedPixel(x, y) : 0;
}

const DWORD* vornD3D9PresentedBackBuffer(IDirect3DDevice9* device, UINT* width, UINT* height) {
    if (!device) {
        if (width) *width = 0;
        if (height) *height = 0;
        return nullptr;
    }
    return static_cast<d3d9gl::Device*>(device)->presentedBackBuffer(width, height);
}

void vornD3D9FillUndefined(IDirect3DDevice9* device, D3DCOLOR color) {
    if (device) {
        static_cast<d3d9gl::Device*>(device)->fillUndefined(color);
    }
}

void vornD3D9LimitTextureStorage(IDirect3DDevice9* device, std::uint64_t bytes) {
    if (device) {
        static_cast<d3d9gl::Device*>(device)->limitTextureStorage(bytes);
    }
}

UINT vornD3D9StoredRows(IDirect3DTexture9* texture) {
    return texture ? static_cast<d3d9gl::Texture*>(texture)->storedRows() : 0;
}

VornD3D9Calls vornD3D9Calls(IDirect3DDevice9* device) {
    return device ? static_cast<d3d9gl::Device*>(device)->calls() : VornD3D9Calls{};
}

bool vornD3D9ProgramWasKept(IDirect3DDevice9* device) {
    return device && static_cast<d3d9gl::Device*>(device)->programWasKept();
}
