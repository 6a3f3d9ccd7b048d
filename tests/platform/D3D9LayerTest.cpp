// The Direct3D 9 layer's own rules, as the calling code relies on them.

#include "platform/d3d9.h"
#include "platform/d3d9_ext.h"
#include "platform/d3d9_hooks.h"
#include "platform/d3d9_program_cache.h"
#include "platform/win32.h"
#include "support/DrawingWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::test::DrawingWindow;

// What the renderer sends for each vertex: position, colour, texture coordinates.
struct Vertex {
    float x, y, z;
    DWORD color;
    float u, v;
};

// Vertices and their triangles in the device's buffers, released with the
// mesh (before the device).
class Mesh {
public:
    Mesh(IDirect3DDevice9* device, std::span<const Vertex> vertices, std::span<const std::uint16_t> indices)
        : device_(device) {
        EXPECT_EQ(device->CreateVertexBuffer(static_cast<UINT>(vertices.size_bytes()), 0, format, D3DPOOL_MANAGED,
                                             &vertices_, nullptr),
                  D3D_OK);
        EXPECT_EQ(device->CreateIndexBuffer(static_cast<UINT>(indices.size_bytes()), 0, D3DFMT_INDEX16,
                                            D3DPOOL_MANAGED, &indices_, nullptr),
                  D3D_OK);
        setVertices(vertices);
        fill(indices_, indices.data(), indices.size_bytes());
    }
    ~Mesh() {
        if (vertices_) vertices_->Release();
        if (indices_) indices_->Release();
    }
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // As many vertices as the mesh was made with.
    void setVertices(std::span<const Vertex> vertices) { fill(vertices_, vertices.data(), vertices.size_bytes()); }
    // Stream, indices and vertex format set for the next draws.
    void bind() {
        device_->SetStreamSource(0, vertices_, 0, sizeof(Vertex));
        device_->SetIndices(indices_);
        device_->SetFVF(format);
    }

private:
    static constexpr DWORD format = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    template <typename Buffer>
    static void fill(Buffer* buffer, const void* bytes, std::size_t size) {
        void* data = nullptr;
        if (buffer && buffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
            std::memcpy(data, bytes, size);
            buffer->Unlock();
        }
    }

    IDirect3DDevice9* device_;
    IDirect3DVertexBuffer9* vertices_ = nullptr;
    IDirect3DIndexBuffer9* indices_ = nullptr;
};

class D3D9LayerTest : public testing::Test {
protected:
    void SetUp() override {
        drawing.emplace(64, 64);
        window = drawing->handle();
        if (!window) {
            if (!DrawingWindow::displayNamed()) GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
            FAIL() << "no window on the display " << std::getenv("DISPLAY");
        }
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        parameters.BackBufferWidth = 64;
        parameters.BackBufferHeight = 32;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.hDeviceWindow = window;
        parameters.Windowed = TRUE;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                    D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
                  D3D_OK);
    }

    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            d3d->Release();
        }
        drawing.reset();
    }

    // The back buffer's two homes in the 64 x 64 window: the window's own
    // buffer (height 64) and a texture of its own that Present stretches
    // (height 32).
    static constexpr UINT eitherHome[] = {64u, 32u};
    HRESULT resetBackBuffer(UINT height) {
        parameters.BackBufferHeight = height;
        return device->Reset(&parameters);
    }

    std::optional<DrawingWindow> drawing;
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
};

} // namespace

// The back buffer's first row is its top row; the window must show it at the
// top, whether present copies it unscaled or stretches it to the window.
TEST_F(D3D9LayerTest, PresentShowsTheBackBufferTheRightWayUp) {
    vornD3D9KeepPresentedFrames(device);
    for (UINT height : eitherHome) {
        SCOPED_TRACE(height);
        ASSERT_EQ(resetBackBuffer(height), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        const D3DRECT bottom{0, static_cast<LONG>(height / 2), 64, static_cast<LONG>(height)};
        ASSERT_EQ(device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 32, 4) & 0xFFFFFFu, 0xFF0000u);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 32, 60) & 0xFFFFFFu, 0x0000FFu);
    }
}

// Viewport, scissor and culling mean the same on both homes of the back
// buffer: the window's own buffer (same size, rows bottom-up in GL) and a
// texture of its own (another size, stretched by Present). The read-back
// gives the top row first on both.
TEST_F(D3D9LayerTest, ViewportScissorAndCullingHoldOnEitherHomeOfTheBackBuffer) {
    // The whole viewport: a clockwise pair (drawn under D3DCULL_CCW) and the
    // same pair counter-clockwise (culled).
    const Vertex quad[4] = {{-1, 1, 0, 0xFF00FF00, 0, 0},
                            {1, 1, 0, 0xFF00FF00, 1, 0},
                            {1, -1, 0, 0xFF00FF00, 1, 1},
                            {-1, -1, 0, 0xFF00FF00, 0, 1}};
    const std::uint16_t order[12] = {0, 1, 3, 3, 1, 2, 0, 3, 1, 3, 2, 1};
    vornD3D9KeepPresentedFrames(device);
    for (UINT height : eitherHome) {
        SCOPED_TRACE(height);
        ASSERT_EQ(resetBackBuffer(height), D3D_OK);
        Mesh mesh(device, quad, order);

        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        device->BeginScene();
        // The lower half, of which the scissor keeps the left half.
        const D3DVIEWPORT9 lower{0, height / 2, 64, height / 2, 0.0f, 1.0f};
        ASSERT_EQ(device->SetViewport(&lower), D3D_OK);
        const RECT left{0, 0, 32, static_cast<LONG>(height)};
        device->SetScissorRect(&left);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        mesh.bind();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        // Counter-clockwise, culled; drawn, it would cover the upper half red.
        const D3DVIEWPORT9 upper{0, 0, 64, height / 2, 0.0f, 1.0f};
        device->SetViewport(&upper);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 6, 2), D3D_OK);
        device->EndScene();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 16, 48) & 0xFFFFFFu, 0x00FF00u);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 48, 48) & 0xFFFFFFu, 0u);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 16, 16) & 0xFFFFFFu, 0u);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 48, 16) & 0xFFFFFFu, 0u);

        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(64, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        const D3DVIEWPORT9 whole{0, 0, 64, height, 0.0f, 1.0f};
        device->SetViewport(&whole);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
        const D3DRECT topLeft{0, 0, 8, 4};
        ASSERT_EQ(device->Clear(1, &topLeft, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto pixel = [&](int x, int y) {
            DWORD value = 0;
            std::memcpy(&value, static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            return value & 0xFFFFFFu;
        };
        EXPECT_EQ(pixel(1, 1), 0xFF0000u);
        EXPECT_EQ(pixel(1, static_cast<int>(height) - 2), 0u);
        copy->UnlockRect();
        copy->Release();
        back->Release();
    }
}

// After a swap the back buffer holds nothing defined, which the drawing
// tests' guard makes plain by filling it; what a Present showed stays
// readable at the back buffer's size, top row first, on either home of the
// back buffer, until a Present shows another frame.
TEST_F(D3D9LayerTest, TheFrameAPresentShowedIsKeptAndTheBackBufferIsUndefinedAfterIt) {
    const DWORD undefined = 0xFFA5175A;
    vornD3D9KeepPresentedFrames(device);
    vornD3D9FillUndefined(device, undefined);
    for (UINT height : eitherHome) {
        SCOPED_TRACE(height);
        ASSERT_EQ(resetBackBuffer(height), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        const D3DRECT bottom{0, static_cast<LONG>(height / 2), 64, static_cast<LONG>(height)};
        ASSERT_EQ(device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        const auto keptPixel = [&](UINT x, UINT y) {
            UINT w = 0;
            UINT h = 0;
            const DWORD* kept = vornD3D9PresentedBackBuffer(device, &w, &h);
            EXPECT_EQ(w, 64u);
            EXPECT_EQ(h, height);
            return kept && x < w && y < h ? kept[y * w + x] & 0xFFFFFFu : 0xDEADu;
        };
        for (int present = 0; present < 2; ++present) {
            SCOPED_TRACE(present == 0 ? "shown" : "presented again with nothing drawn");
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            EXPECT_EQ(keptPixel(32, 1), 0xFF0000u);
            EXPECT_EQ(keptPixel(32, height - 1), 0x0000FFu);
        }

        IDirect3DSurface9* back = nullptr;
        IDirect3DSurface9* copy = nullptr;
        ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(64, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        DWORD after = 0;
        std::memcpy(&after, locked.pBits, 4);
        EXPECT_EQ(after, undefined);
        copy->UnlockRect();
        copy->Release();
        back->Release();
    }
}

// Present shows a frame once: asked again with nothing drawn since, it
// leaves the window as it is.
TEST_F(D3D9LayerTest, APresentWithNothingDrawnLeavesTheWindowAsItIs) {
    vornD3D9KeepPresentedFrames(device);
    for (UINT height : eitherHome) {
        SCOPED_TRACE(height);
        ASSERT_EQ(resetBackBuffer(height), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        const std::uint64_t swaps = vornD3D9Calls(device).swaps;
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(vornD3D9Calls(device).swaps, swaps);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 32, 32) & 0xFFFFFFu, 0x0000FFu);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(vornD3D9Calls(device).swaps, swaps + 1);
        EXPECT_EQ(vornD3D9PresentedPixel(device, 32, 32) & 0xFFFFFFu, 0x00FF00u);
    }
}

// A window resized under the device (by the window manager, say) gets the
// back buffer stretched into it, and the frame drawn before is taken as
// lost; back at the back buffer's size, frames go straight into it again.
TEST_F(D3D9LayerTest, AWindowResizedUnderTheDeviceGetsTheBackBufferStretched) {
    vornD3D9KeepPresentedFrames(device);
    ASSERT_EQ(resetBackBuffer(64), D3D_OK);
    const auto frame = [&](D3DCOLOR colour) {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    frame(0xFF0000FF);
    const std::uint64_t writes = vornD3D9TextureWrites(device);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 128, 128, SWP_NOMOVE | SWP_NOZORDER));
    RECT client{};
    GetWindowRect(window, &client);
    if (client.right - client.left != 128 || client.bottom - client.top != 128) {
        GTEST_SKIP() << "the window manager kept the window's size";
    }
    frame(0xFF0000FF);
    EXPECT_GT(vornD3D9TextureWrites(device), writes);
    frame(0xFF00FF00);
    EXPECT_EQ(vornD3D9PresentedPixel(device, 120, 120) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(vornD3D9PresentedPixel(device, 4, 4) & 0xFFFFFFu, 0x00FF00u);

    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 64, 64, SWP_NOMOVE | SWP_NOZORDER));
    frame(0xFF00FF00);
    frame(0xFFFF0000);
    EXPECT_EQ(vornD3D9PresentedPixel(device, 60, 60) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(vornD3D9PresentedPixel(device, 100, 100), 0u);
}

TEST_F(D3D9LayerTest, ResetWaitsForDefaultPoolResourcesToGo) {
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    // The surface keeps its texture alive.
    EXPECT_EQ(target->Release(), 1u);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    EXPECT_EQ(surface->Release(), 0u);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);

    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &backBuffer), D3D_OK);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_INVALIDCALL);
    backBuffer->Release();
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
}

TEST_F(D3D9LayerTest, LossIsReportedUntilReset) {
    vornD3D9SimulateDeviceLoss(device, 1);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&parameters), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A window may go before its device (a fixture's member, a renderer kept past
// the run). The drawing goes first: what was queued is finished and the
// context deleted while the window still stands, so that the display's close
// finds nothing in flight; the device is lost for good and every call on it
// stays harmless.
TEST_F(D3D9LayerTest, AWindowGoingFirstTakesItsDevicesDrawingWithIt) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Left queued, as a frame's first clear is.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);

    drawing.reset();
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&parameters), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    IDirect3DTexture9* later = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &later, nullptr),
              D3DERR_DEVICELOST);
    EXPECT_EQ(later, nullptr);
    // Its GL objects went with the context.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D9LayerTest, TargetChangeResetsViewportAndViewportMustFit) {
    D3DVIEWPORT9 small{4, 4, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&small), D3D_OK);
    D3DVIEWPORT9 outside{60, 0, 10, 10, 0.0f, 1.0f};
    EXPECT_EQ(device->SetViewport(&outside), D3DERR_INVALIDCALL);
    D3DVIEWPORT9 current{};
    device->GetViewport(&current);
    EXPECT_EQ(current.X, 4u);

    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(20, 10, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    device->GetViewport(&current);
    EXPECT_EQ(current.X, 0u);
    EXPECT_EQ(current.Width, 20u);
    EXPECT_EQ(current.Height, 10u);
    // A texture destroyed while it is the target leaves the back buffer in its place.
    surface->Release();
    target->Release();
    IDirect3DSurface9* now = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &now), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    EXPECT_EQ(now, backBuffer);
    now->Release();
    backBuffer->Release();
}

TEST_F(D3D9LayerTest, LocksAndDrawsStayInsideTheirBuffers) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * 24, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_MANAGED,
                                         &vertices, nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(vertices->Lock(90, 10, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memset(data, 0, 96);
    vertices->Unlock();
    ASSERT_EQ(indices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    const std::uint16_t bad[6] = {0, 1, 2, 2, 1, 9};
    std::memcpy(data, bad, sizeof(bad));
    indices->Unlock();

    device->SetStreamSource(0, vertices, 0, 24);
    device->SetIndices(indices);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Index 9 lies past the four vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    // Three triangles need more indices than the buffer holds.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 3, 0, 1), D3DERR_INVALIDCALL);

    // Released buffers are forgotten: a draw then fails instead of reading freed memory.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    indices->Release();
}

// The shader program is built from source once and kept: the next device
// loads the binary instead. A kept file that is damaged, made for other
// shaders or refused by the driver is never trusted; the device builds the
// program from source, draws the same, and keeps a sound file again.
TEST_F(D3D9LayerTest, TheProgramIsBuiltOnceAndKeptWhateverTheKeptFileHolds) {
    const std::string path = d3d9gl::programCachePath();
    ASSERT_FALSE(path.empty());
    using Bytes = std::vector<std::uint8_t>;
    const auto readAll = [&] {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    const auto writeAll = [&](const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // A new device's program and the colour it draws a quad in.
    const auto drawWithNewDevice = [&](bool& kept) -> DWORD {
        device->Release();
        device = nullptr;
        EXPECT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &parameters, &device),
                  D3D_OK);
        if (!device) return 0;
        kept = vornD3D9ProgramWasKept(device);
        const Vertex quad[4] = {{-1, -1, 0, 0xFF20C040, 0, 1}, {-1, 1, 0, 0xFF20C040, 0, 0},
                                {1, 1, 0, 0xFF20C040, 1, 0}, {1, -1, 0, 0xFF20C040, 1, 1}};
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        Mesh mesh(device, quad, order);
        vornD3D9KeepPresentedFrames(device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        mesh.bind();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return vornD3D9PresentedPixel(device, 32, 32) & 0xFFFFFFu;
    };

    std::filesystem::remove(path);
    bool kept = true;
    const DWORD built = drawWithNewDevice(kept);
    EXPECT_EQ(built, 0x20C040u);
    EXPECT_FALSE(kept);
    const Bytes sound = readAll();
    if (sound.empty()) {
        GTEST_SKIP() << "the driver hands out no program binaries";
    }
    EXPECT_EQ(drawWithNewDevice(kept), built);
    EXPECT_TRUE(kept);

    // Damages that our own checks see, and one only the driver sees: a
    // binary changed inside, re-encoded so that the file itself is sound.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) key |= static_cast<std::uint64_t>(sound[8 + i]) << (8 * i);
    auto changedInside = d3d9gl::parseProgramCache(sound.data(), sound.size(), key);
    ASSERT_TRUE(changedInside.has_value());
    changedInside->bytes[changedInside->bytes.size() / 2] ^= 0x5A;
    const auto withByte = [&](std::size_t at) {
        Bytes bytes = sound;
        bytes[at] ^= 1;
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"truncated", Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 2))},
        {"longer", [&] {
             Bytes bytes = sound;
             bytes.push_back(0);
             return bytes;
         }()},
        {"a byte of the binary changed", withByte(sound.size() - 1)},
        {"made for other shaders", withByte(9)},
        {"not a kept program", Bytes(64, 0x41)},
        {"refused by the driver", d3d9gl::encodeProgramCache(*changedInside, key)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(c.bytes);
        EXPECT_EQ(drawWithNewDevice(kept), built);
        EXPECT_FALSE(kept);
        EXPECT_EQ(readAll(), sound);
        EXPECT_EQ(drawWithNewDevice(kept), built);
        EXPECT_TRUE(kept);
    }
}

// A kept binary is keyed on everything linked into it: a new build of the
// game on the same driver (bindings swapped, say) must not take the binary
// an older one kept.
TEST(D3D9ProgramKey, EveryLinkInputChangesTheKey) {
    using Link = d3d9gl::ProgramLink;
    const Link base{{"vertex", "fragment"}, {{"position", 0}, {"color", 1}, {"texcoord", 2}}, 1,
                    {"vendor", "renderer", "version"}, "build a"};
    const auto changed = [&](auto change) {
        Link link = base;
        change(link);
        return link;
    };
    struct Case {
        const char* name;
        Link link;
    };
    const std::vector<Case> cases = {
        {"another vertex shader", changed([](Link& l) { l.shaders[0] += " "; })},
        {"two bindings swapped", changed([](Link& l) { std::swap(l.attributes[0].second, l.attributes[1].second); })},
        {"one binding moved", changed([](Link& l) { l.attributes[2].second = 3; })},
        {"an attribute more", changed([](Link& l) { l.attributes.emplace_back("normal", 3); })},
        {"another layout", changed([](Link& l) { l.layoutVersion = 2; })},
        {"another driver version", changed([](Link& l) { l.driver[2] = "version 2"; })},
        {"another build", changed([](Link& l) { l.build = "build b"; })},
        {"a text moved from one field to the next", changed([](Link& l) {
             l.shaders.pop_back();
             l.attributes.insert(l.attributes.begin(), {"fragment", 0});
         })},
    };
    std::vector<std::uint64_t> keys{d3d9gl::programKey(base)};
    EXPECT_EQ(d3d9gl::programKey(base), keys[0]);
    for (const Case& c : cases) {
        const std::uint64_t key = d3d9gl::programKey(c.link);
        EXPECT_EQ(std::count(keys.begin(), keys.end(), key), 0) << c.name;
        keys.push_back(key);
    }
}

// The build a binary is kept for is this very program: the build-id the
// linker wrote into its file.
TEST(D3D9ProgramKey, TheBuildIsTheRunningProgramsBuildId) {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    // A note of 4 name bytes, 20 bytes of SHA-1 and type 3 (a GNU build-id).
    const std::string header("\4\0\0\0\24\0\0\0\3\0\0\0GNU\0", 16);
    const std::size_t at = file.find(header);
    if (at == std::string::npos || file.size() - at < header.size() + 20) {
        GTEST_SKIP() << "linked without a SHA-1 build-id";
    }
    std::string expected;
    for (std::size_t i = 0; i < 20; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(file[at + header.size() + i]));
        expected += digits;
    }
    EXPECT_EQ(d3d9gl::buildIdentity(), expected);
}

// A lock copies out its rectangle alone, with the pixels the texture holds
// (read back from GL), and an unlock puts back that rectangle alone.
TEST_F(D3D9LayerTest, APartialLockHoldsItsRectangleWithTheTexturesPixels) {
    for (const D3DFORMAT format : {D3DFMT_A8, D3DFMT_A8R8G8B8}) {
        const int bpp = format == D3DFMT_A8 ? 1 : 4;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        for (int y = 0; y < 4; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (int i = 0; i < 8 * bpp; ++i) row[i] = static_cast<std::uint8_t>(y * 40 + i);
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

        const RECT part{2, 1, 5, 3};
        ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), D3D_OK);
        ASSERT_EQ(locked.Pitch, 3 * bpp);
        for (int y = 0; y < 2; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (int i = 0; i < 3 * bpp; ++i) {
                EXPECT_EQ(row[i], (y + 1) * 40 + 2 * bpp + i) << "format " << format << " row " << y << " byte " << i;
                row[i] = 255;
            }
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);

        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < 4; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                for (int b = 0; b < bpp; ++b) {
                    const int i = x * bpp + b;
                    EXPECT_EQ(row[i], inside ? 255 : y * 40 + i) << "format " << format << " at " << x << "," << y;
                }
            }
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// A texture written a few rows at a time (a glyph page) costs GL the rows
// written, not its whole height, and draws and reads back as the whole
// texture would: what it held survives its growth, unwritten rows are
// zeros, and a repeating read gets every row.
TEST_F(D3D9LayerTest, ATexturesStorageGrowsWithTheRowsWrittenAndDrawsAsTheWholeTexture) {
    const UINT width = 64;
    const UINT height = 1024;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const auto stored = [&] { return vornD3D9StoredRows(texture); };
    // Rows [top, top + 8) opaque on the left half (or the right one).
    const auto write = [&](LONG top, bool left) {
        const RECT band{0, top, static_cast<LONG>(width), top + 8};
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, &band, D3DLOCK_DISCARD), D3D_OK);
        for (int y = 0; y < 8; ++y) {
            auto* row = static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            for (UINT x = 0; x < width; ++x) row[x] = (x < width / 2) == left ? 255 : 0;
        }
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    };

    const std::uint16_t order[6] = {0, 1, 3, 3, 1, 2};
    Mesh mesh(device, std::vector<Vertex>(4), order);
    vornD3D9KeepPresentedFrames(device);
    // Draws rows [top, top + 4) (texel centres) over the whole window, white
    // where the texture's alpha passes the test; the colours at the left and
    // the right then tell which half is opaque there.
    const auto draw = [&](float top, DWORD addressV) {
        const float v0 = (top + 2.0f) / static_cast<float>(height);
        const float v1 = (top + 6.0f) / static_cast<float>(height);
        const Vertex quad[4] = {{-1, 1, 0, 0xFFFFFFFF, 0, v0},
                                {1, 1, 0, 0xFFFFFFFF, 1, v0},
                                {1, -1, 0, 0xFFFFFFFF, 1, v1},
                                {-1, -1, 0, 0xFFFFFFFF, 0, v1}};
        mesh.setVertices(quad);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        device->SetRenderState(D3DRS_ALPHAREF, 128);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
        device->SetTexture(0, texture);
        mesh.bind();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return std::make_pair(vornD3D9PresentedPixel(device, 8, 32) & 0xFFFFFFu,
                              vornD3D9PresentedPixel(device, 56, 32) & 0xFFFFFFu);
    };
    using Seen = std::pair<DWORD, DWORD>;
    const Seen leftOpaque{0xFFFFFFu, 0u};
    const Seen rightOpaque{0u, 0xFFFFFFu};
    const Seen clear{0u, 0u};

    write(0, true);
    EXPECT_EQ(draw(0, D3DTADDRESS_CLAMP), leftOpaque);
    EXPECT_LT(stored(), height / 8);
    EXPECT_EQ(draw(600, D3DTADDRESS_CLAMP), clear);

    write(200, false);
    EXPECT_GT(stored(), 208u);
    EXPECT_LT(stored(), height);
    EXPECT_EQ(draw(0, D3DTADDRESS_CLAMP), leftOpaque);
    EXPECT_EQ(draw(200, D3DTADDRESS_CLAMP), rightOpaque);
    EXPECT_EQ(draw(100, D3DTADDRESS_CLAMP), clear);
    EXPECT_EQ(draw(600, D3DTADDRESS_CLAMP), clear);

    // Repeated, rows 256 on are clear (not rows 0 on again), and rows 1024
    // on are rows 0 on again.
    EXPECT_EQ(draw(256, D3DTADDRESS_WRAP), clear);
    EXPECT_EQ(draw(static_cast<float>(height), D3DTADDRESS_WRAP), leftOpaque);
    EXPECT_EQ(stored(), height);

    D3DLOCKED_RECT locked{};
    const RECT rows{0, 198, static_cast<LONG>(width), 210};
    ASSERT_EQ(texture->LockRect(0, &locked, &rows, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2 * locked.Pitch + width - 1], 255);
    EXPECT_EQ(bytes[11 * locked.Pitch + width - 1], 0);
    texture->UnlockRect(0);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(D3D9LayerTest, TexturesRefuseWhatTheyCannotHold) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_NE(device->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    EXPECT_EQ(texture, nullptr);

    ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    const RECT outside{0, 0, 5, 2};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    const RECT part{1, 1, 3, 2};
    ASSERT_EQ(texture->LockRect(0, &locked, &part, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 2); // the locked rectangle's own rows
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->Release(), 0u);
}

// Storage is made as a texture's rows are first written. When the driver
// has no room, the call that needed it fails and what it brought is
// dropped; the texture keeps what it held, and a draw that needs rows it
// cannot store draws nothing rather than the stored part stretched.
TEST_F(D3D9LayerTest, StorageTheDriverRefusesFailsTheCallThatNeededIt) {
    const UINT width = 1024;
    // 64 rows fit, 128 do not.
    vornD3D9LimitTextureStorage(device, 100 * width * 4);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(width, 1024, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const auto write = [&](LONG top, LONG bottom, DWORD color) {
        const RECT rows{0, top, static_cast<LONG>(width), bottom};
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, &rows, D3DLOCK_DISCARD), D3D_OK);
        for (LONG y = 0; y < bottom - top; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            std::fill(row, row + width, color);
        }
        return texture->UnlockRect(0);
    };
    EXPECT_EQ(write(1000, 1024, 0xFFFF0000), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vornD3D9StoredRows(texture), 0u);
    EXPECT_EQ(write(0, 8, 0xFF00FF00), D3D_OK);
    EXPECT_EQ(vornD3D9StoredRows(texture), 64u);
    EXPECT_EQ(write(100, 108, 0xFFFF0000), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vornD3D9StoredRows(texture), 64u);

    // Rows 0 to 8 over the whole window, clamped or repeated.
    const float bottom = 8.0f / 1024.0f;
    const Vertex quad[4] = {{-1, 1, 0, 0xFFFFFFFF, 0, 0},
                            {1, 1, 0, 0xFFFFFFFF, 1, 0},
                            {1, -1, 0, 0xFFFFFFFF, 1, bottom},
                            {-1, -1, 0, 0xFFFFFFFF, 0, bottom}};
    const std::uint16_t order[6] = {0, 1, 3, 3, 1, 2};
    Mesh mesh(device, quad, order);
    vornD3D9KeepPresentedFrames(device);
    const auto draw = [&](DWORD addressV) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
        device->SetTexture(0, texture);
        mesh.bind();
        const HRESULT result = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return std::make_pair(result, vornD3D9PresentedPixel(device, 32, 32) & 0xFFFFFFu);
    };
    EXPECT_EQ(draw(D3DTADDRESS_CLAMP), std::make_pair(D3D_OK, DWORD{0x00FF00}));
    EXPECT_EQ(draw(D3DTADDRESS_WRAP), std::make_pair(D3DERR_OUTOFVIDEOMEMORY, DWORD{0x0000FF}));
    device->SetTexture(0, nullptr);

    IDirect3DTexture9* target = nullptr;
    EXPECT_EQ(device->CreateTexture(width, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(target, nullptr);

    vornD3D9LimitTextureStorage(device, 0);
    EXPECT_EQ(write(1000, 1024, 0xFFFF0000), D3D_OK);
    EXPECT_EQ(vornD3D9StoredRows(texture), 1024u);
    EXPECT_EQ(texture->Release(), 0u);
}

// A texture holds storage for one row more than written, so that linear
// filtering at the lowest written row blends with a row there. That row is
// cleared: the new storage holds whatever the driver left (Mesa happens to
// leave zeros; the hook fills it white), and the picture's edge must fade
// to clear, not to that.
TEST_F(D3D9LayerTest, FilteringBelowTheLowestWrittenRowFadesToClear) {
    vornD3D9FillUndefined(device, 0xFFFFFFFF);
    const UINT width = 64;
    const UINT height = 256;
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    const std::uint16_t order[6] = {0, 1, 3, 3, 1, 2};
    Mesh mesh(device, std::vector<Vertex>(4), order);
    vornD3D9KeepPresentedFrames(device);
    // Opaque rows [top, bottom), then the window drawn white through the
    // texture's alpha at the edge below them.
    const auto writeAndDrawEdge = [&](LONG top, LONG bottom) {
        const RECT rows{0, top, static_cast<LONG>(width), bottom};
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, &rows, D3DLOCK_DISCARD), D3D_OK);
        std::memset(locked.pBits, 255, static_cast<std::size_t>(locked.Pitch) * static_cast<std::size_t>(bottom - top));
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        const float edge = static_cast<float>(bottom) / static_cast<float>(height);
        const Vertex quad[4] = {{-1, 1, 0, 0xFFFFFFFF, 0, edge},
                                {1, 1, 0, 0xFFFFFFFF, 1, edge},
                                {1, -1, 0, 0xFFFFFFFF, 1, edge},
                                {-1, -1, 0, 0xFFFFFFFF, 0, edge}};
        mesh.setVertices(quad);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTexture(0, texture);
        mesh.bind();
        EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        return static_cast<int>(vornD3D9PresentedPixel(device, 32, 32) & 0xFF);
    };
    // Half the written row, half the one below it.
    EXPECT_NEAR(writeAndDrawEdge(0, 8), 128, 2);
    // More rows, within the storage the first ones made.
    EXPECT_NEAR(writeAndDrawEdge(8, 20), 128, 2);
    EXPECT_LT(vornD3D9StoredRows(texture), height);
    device->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
}
