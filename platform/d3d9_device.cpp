// The device of our Direct3D 9 layer: its GL context and back buffer,
// resources, targets, loss and reset, and Present.

#include "platform/d3d9_gl.h"
#include "platform/sdl_window.h"

#include <algorithm>
#include <cstdio>

namespace d3d9gl {

namespace {

D3DMATRIX identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// The devices with a context, for the window layer: a window going away
// takes the drawing into it with it first. Main thread only, as every
// window call is.
std::vector<Device*>& livingDevices() {
    // Built on first use and shared by every device; init adds a device once its context exists
    // and the destructor removes it.
    static std::vector<Device*> devices;
    return devices;
}

void rememberDevice(Device* device) { livingDevices().push_back(device); }

// std::erase drops every entry equal to the device, and does nothing for a device that never got
// as far as creating a context.
void forgetDevice(Device* device) { std::erase(livingDevices(), device); }

} // namespace

// After this, each device drawing on the window has no context, so TestCooperativeLevel reports it
// lost for good.
void retireDrawingOn(SDL_Window* window) {
    // A copy: retiring changes no list, but stays safe if it ever does.
    const std::vector<Device*> devices = livingDevices();
    for (Device* device : devices) {
        if (device->drawsOn(window)) {
            device->retireContext();
        }
    }
}

// The back buffer surface is built here with no texture; the video subsystem start is balanced by
// SDL_QuitSubSystem in the destructor.
Device::Device() : backBuffer_(Surface::BackBuffer, nullptr, this) { SDL_InitSubSystem(SDL_INIT_VIDEO); }

Device::~Device() {
    // Retiring first deletes the GL objects while the context still exists; only then is the
    // device dropped from the list and video released.
    retireContext();
    forgetDevice(this);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Device::retireContext() {
    // Off the main thread nothing is torn down and the context stays, since GL and window calls
    // are made on the main thread only.
    if (!context_ || !onMainThread()) {
        return;
    }
    // If the context cannot be made current its objects are not deleted one by one, but the
    // context itself is still deleted below.
    if (makeCurrent()) {
        drainReleases();
        releaseBackFramebuffer();
        if (program_) {
            gl_.DeleteProgram(program_);
            program_ = 0;
        }
        // Mesa's software rasteriser draws on threads of its own, which end
        // when the display closes. Drawing still queued then (a context
        // released flushes what it holds without waiting) leaves one of
        // them waiting for a partner that has already ended, and the close
        // waits for it for ever. Nothing is queued after this.
        glFinish();
        // Unbinding the context before deleting it leaves no current context naming a deleted one.
        SDL_GL_MakeCurrent(window_, nullptr);
    }
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    window_ = nullptr;
    // With context_ null as well, TestCooperativeLevel returns D3DERR_DEVICELOST before it ever
    // looks at this flag.
    needsReset_ = true;
}

// Every GL path here checks this first; it is false both when there is no context and when SDL
// refuses to bind it.
bool Device::makeCurrent() { return context_ && SDL_GL_MakeCurrent(window_, context_) == 0; }

// Deletes at once rather than through the queue; if the context cannot be made current, nothing is
// deleted. The framebuffer goes before the texture it may hold.
void Device::deleteObjects(GLuint texture, GLuint framebuffer) {
    if (!makeCurrent()) {
        return;
    }
    if (framebuffer) {
        gl_.DeleteFramebuffers(1, &framebuffer);
    }
    if (texture) {
        glDeleteTextures(1, &texture);
    }
}

HRESULT Device::init(HWND window, D3DPRESENT_PARAMETERS* parameters) {
    // The id of the thread that creates the device is recorded here.
    mainThread_ = std::this_thread::get_id();
    window_ = vornSdlWindow(window);
    if (!window_) {
        std::fprintf(stderr, "d3d9: the device window is not a window of ours\n");
        return D3DERR_INVALIDCALL;
    }
    // A compatibility context of version 2.1 with no flags; the attributes must be set before
    // SDL_GL_CreateContext reads them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::fprintf(stderr, "d3d9: no OpenGL context: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    // Registered as soon as the context exists, so that a failure in the steps below still leaves
    // it where a closing window can retire it.
    rememberDevice(this);
    if (!makeCurrent() || !gl_.load() || !buildProgram()) {
        return D3DERR_NOTAVAILABLE;
    }

    // swapIntervalSetting yields only 0 or 1.
    swapInterval_ = swapIntervalSetting();
    // Refusing to wait is harmless; refusing to wait for the display is
    // made up for by pace().
    if (SDL_GL_SetSwapInterval(swapInterval_) != 0 && swapInterval_ > 0) {
        std::fprintf(stderr, "d3d9: swap interval %i refused: %s\n", swapInterval_, SDL_GetError());
    }
    SDL_DisplayMode mode{};
    int rate = 0;
    // A negative display index, which SDL returns on error, is clamped to display 0.
    if (SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window_), 0), &mode) == 0) {
        rate = mode.refresh_rate;
    }
    // For example, 144 Hz gives 1e9 / 144 = 6,944,444 ns; an unknown rate of 0 falls back to 60
    // Hz, 16,666,666 ns.
    framePeriod_ = std::chrono::nanoseconds(1'000'000'000LL / (rate > 0 ? rate : 60));

    // Zero sizes in the parameters mean the window's drawable size, and the sizes chosen are
    // written back.
    const HRESULT result = createBackBuffer(parameters->BackBufferWidth, parameters->BackBufferHeight);
    if (FAILED(result)) {
        return result;
    }
    parameters->BackBufferWidth = backWidth_;
    parameters->BackBufferHeight = backHeight_;
    // The default state goes last, because its viewport and scissor use backWidth_ and
    // backHeight_.
    setDefaultState();
    return D3D_OK;
}

HRESULT Device::createBackBuffer(UINT width, UINT height) {
    // For example, a request of 0 x 0 on a 1280 x 720 window becomes 1280 x 720; an empty drawable
    // still gives at least 1 x 1.
    if (width == 0 || height == 0) {
        // As the window's client area.
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        width = width ? width : static_cast<UINT>(std::max(w, 1));
        height = height ? height : static_cast<UINT>(std::max(h, 1));
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    // The back buffer may become a texture attached to a framebuffer, so both limits apply. If
    // both queries give 0, no limit is checked.
    largest = std::min(largest, largestTexture);
    if (largest > 0 && (width > static_cast<UINT>(largest) || height > static_cast<UINT>(largest))) {
        std::fprintf(stderr, "d3d9: back buffer of %u x %u is larger than the device allows\n", width, height);
        return D3DERR_INVALIDCALL;
    }
    // The old offscreen buffer is dropped before the comparison, so on failure backFramebuffer_ is
    // 0 and the old sizes remain.
    releaseBackFramebuffer();
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The window's own buffer serves when the sizes agree.
    if ((static_cast<UINT>(w) != width || static_cast<UINT>(h) != height) && !makeBackFramebuffer(width, height)) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    backWidth_ = width;
    backHeight_ = height;
    // Binding 0 here selects the window's buffer. The new buffer starts opaque black and counts as
    // drawn, so the first Present shows it.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    fillTarget(0xFF000000);
    backBufferDrawn_ = true;
    return D3D_OK;
}

bool Device::makeBackFramebuffer(UINT width, UINT height) {
    // Pending errors are drained so the check below sees only errors raised by this function.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenTextures(1, &backTexture_);
    glBindTexture(GL_TEXTURE_2D, backTexture_);
    // Before the storage, so that no room is made for mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With a single level the texture is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Unsized, so that the driver may take the byte order of the pixel
    // format given (Mesa then stores B, G, R, A like the window's own
    // buffer): Present's blit is then a plain copy, not a textured draw
    // over the whole window every frame.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    gl_.GenFramebuffers(1, &backFramebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture_, 0);
    // On any failure both names are deleted and zeroed, so the device is left drawing into the
    // window.
    if (glGetError() != GL_NO_ERROR || gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "d3d9: no back buffer of %u x %u\n", width, height);
        releaseBackFramebuffer();
        return false;
    }
    return true;
}

void Device::releaseBackFramebuffer() {
    // The binding is reset to the window before deletion, and both names are zeroed so a second
    // call does nothing.
    if (backFramebuffer_) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.DeleteFramebuffers(1, &backFramebuffer_);
        backFramebuffer_ = 0;
    }
    if (backTexture_) {
        glDeleteTextures(1, &backTexture_);
        backTexture_ = 0;
    }
}

// Present calls this with the drawable size after the swap. A zero or negative size, as from a
// minimised window, changes nothing.
void Device::followWindowSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const bool fits = static_cast<UINT>(width) == backWidth_ && static_cast<UINT>(height) == backHeight_;
    if (fits && backFramebuffer_) {
        // The window shows the last frame; the next one is drawn straight into it.
        releaseBackFramebuffer();
    } else if (!fits && !backFramebuffer_) {
        // The window was resized under us: frames are drawn apart and
        // stretched from now on, and the next one must be drawn in full.
        if (makeBackFramebuffer(backWidth_, backHeight_)) {
            fillTarget(0xFF000000);
        } else {
            // Without that buffer the device reports lost on each Present until Reset builds a new
            // back buffer.
            needsReset_ = true;
        }
        noteTextureWrite();
    }
}

void Device::setDefaultState() {
    // Each array is zeroed first, so any state not named below starts at 0.
    renderStates_.fill(0);
    renderStates_[D3DRS_ZENABLE] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    stageStates_.fill(0);
    stageStates_[D3DTSS_COLOROP] = D3DTOP_MODULATE;
    stageStates_[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    stageStates_[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    stageStates_[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
    stageStates_[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    stageStates_[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    samplerStates_.fill(0);
    samplerStates_[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    samplerStates_[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    samplerStates_[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    samplerStates_[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    world_ = identity();
    view_ = identity();
    projection_ = identity();
    fvf_ = 0;
    stream_ = nullptr;
    streamOffset_ = 0;
    streamStride_ = 0;
    indices_ = nullptr;
    {
        // texture_ and target_ change only under bindingMutex_, the lock that forget,
        // SetRenderTarget and GetRenderTarget also take.
        std::lock_guard<std::mutex> lock(bindingMutex_);
        texture_ = nullptr;
        target_ = &backBuffer_;
    }
    // Viewport and scissor cover the whole back buffer, with depths from 0 to 1.
    viewport_ = D3DVIEWPORT9{0, 0, backWidth_, backHeight_, 0.0f, 1.0f};
    scissor_ = RECT{0, 0, static_cast<LONG>(backWidth_), static_cast<LONG>(backHeight_)};
    inScene_ = false;
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() { return releaseReference(refs_, this); }

// Takes only the lock and no GL call, so it can run on any thread. Zero names are skipped, and
// deletion waits for drainReleases.
void Device::queueRelease(GLuint texture, GLuint framebuffer) {
    std::lock_guard<std::mutex> lock(releaseMutex_);
    if (texture) {
        releasedTextures_.push_back(texture);
    }
    if (framebuffer) {
        releasedFramebuffers_.push_back(framebuffer);
    }
}

// Counts the queued names of both kinds together.
int Device::pendingReleases() {
    std::lock_guard<std::mutex> lock(releaseMutex_);
    return static_cast<int>(releasedTextures_.size() + releasedFramebuffers_.size());
}

// The queues are swapped out under the lock and deleted outside it, so queueRelease never waits on
// GL. Each caller here has already made the context current.
void Device::drainReleases() {
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    {
        std::lock_guard<std::mutex> lock(releaseMutex_);
        textures.swap(releasedTextures_);
        framebuffers.swap(releasedFramebuffers_);
    }
    if (!framebuffers.empty()) {
        gl_.DeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    }
    if (!textures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    }
}

// Only the default pool is counted, because Reset refuses while this count is above zero.
void Device::resourceCreated(D3DPOOL pool) {
    if (pool == D3DPOOL_DEFAULT) {
        ++defaultPoolResources_;
    }
}

void Device::resourceDestroyed(D3DPOOL pool) {
    if (pool == D3DPOOL_DEFAULT) {
        --defaultPoolResources_;
    }
}

// Clears every binding that points at the object. A render target that goes away leaves the back
// buffer bound, with a full-size viewport and scissor.
void Device::forget(const void* object) {
    std::lock_guard<std::mutex> lock(bindingMutex_);
    if (texture_ == object) {
        texture_ = nullptr;
    }
    if (target_ == object) {
        target_ = &backBuffer_;
        viewport_ = D3DVIEWPORT9{0, 0, backWidth_, backHeight_, 0.0f, 1.0f};
        scissor_ = RECT{0, 0, static_cast<LONG>(backWidth_), static_cast<LONG>(backHeight_)};
    }
    if (stream_ == object) {
        stream_ = nullptr;
    }
    if (indices_ == object) {
        indices_ = nullptr;
    }
}

// For example, simulateLoss(2) makes the next two TestCooperativeLevel calls return lost, and
// later ones return not-reset until Reset succeeds. A negative count acts as 0.
void Device::simulateLoss(int lostCalls) {
    lostCalls_ = std::max(lostCalls, 0);
    needsReset_ = true;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
    // Only the largest texture sizes are filled in; the other fields of caps are left as they
    // were.
    if (!caps || !context_ || !onMainThread()) return D3DERR_INVALIDCALL;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    caps->MaxTextureWidth = static_cast<DWORD>(std::max(largest, 0));
    caps->MaxTextureHeight = caps->MaxTextureWidth;
    return D3D_OK;
}

HRESULT Device::TestCooperativeLevel() {
    // A device whose window has gone is lost for good.
    if (!context_) {
        return D3DERR_DEVICELOST;
    }
    // Only this call counts lostCalls_ down; Reset and Present merely refuse while it is above
    // zero.
    if (lostCalls_ > 0) {
        --lostCalls_;
        return D3DERR_DEVICELOST;
    }
    return needsReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Reset succeeds only once the countdown has run out, nothing in the default pool is alive, and
// backBuffer_.outstanding() is zero.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (!parameters || !onMainThread() || lostCalls_ > 0) {
        return D3DERR_INVALIDCALL;
    }
    // As on the real device: everything in the default pool must be
    // released first, the back buffer's surfaces included.
    if (defaultPoolResources_.load() > 0 || backBuffer_.outstanding() > 0) {
        std::fprintf(stderr, "d3d9: Reset refused: %i default-pool resources are still alive\n",
                     defaultPoolResources_.load() + backBuffer_.outstanding());
        return D3DERR_INVALIDCALL;
    }
    if (!makeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    // Queued names are deleted before the back buffer is rebuilt, while the context is current.
    drainReleases();
    noteTextureWrite();
    const HRESULT result = createBackBuffer(parameters->BackBufferWidth, parameters->BackBufferHeight);
    if (FAILED(result)) {
        // A failed rebuild keeps the device in the not-reset state, so the caller may try again,
        // perhaps with other sizes.
        needsReset_ = true;
        return result;
    }
    parameters->BackBufferWidth = backWidth_;
    parameters->BackBufferHeight = backHeight_;
    setDefaultState();
    needsReset_ = false;
    return D3D_OK;
}

// For example, with a period of 16.67 ms and a swap 5 ms after the last, the wait lasts until due
// and lastPresent_ becomes due, which keeps the cadence. At 15.5 ms, 15.5 + 2 is past due, so
// there is no wait.
void Device::pace() {
    using clock = std::chrono::steady_clock;
    const clock::time_point now = clock::now();
    const clock::time_point due = lastPresent_ + framePeriod_;
    // A swap that waited for the display lands about on time; one that did
    // not would let the run loop spin, so wait out the rest of the frame.
    if (now + std::chrono::milliseconds(2) < due) {
        std::this_thread::sleep_until(due);
        lastPresent_ = due;
    } else {
        lastPresent_ = now;
    }
}

// The rectangles, window override and dirty region are ignored; each Present shows the whole back
// buffer in the device window.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*) {
    if (!onMainThread()) {
        return D3DERR_INVALIDCALL;
    }
    if (lostCalls_ > 0 || needsReset_ || !makeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    // Names queued by other threads since the last frame are deleted here, with the context
    // current.
    drainReleases();
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // Nothing drawn since the last Present: the window still shows that frame.
    const bool shows = width > 0 && height > 0 && backBufferDrawn_;
    if (shows) {
        if (keepPresented_) {
            // presentedBack_ holds one DWORD per pixel. readFramebuffer turns the window's
            // bottom-up rows into top-down order, so the copy always starts at the top.
            presentedBack_.resize(static_cast<std::size_t>(backWidth_) * backHeight_);
            readFramebuffer(backFramebuffer_, backWidth_, backHeight_,
                            reinterpret_cast<std::uint8_t*>(presentedBack_.data()));
            presentedBackWidth_ = backWidth_;
            presentedBackHeight_ = backHeight_;
        }
        if (backFramebuffer_) {
            gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
            gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glDisable(GL_SCISSOR_TEST);
            const bool same = width == static_cast<int>(backWidth_) && height == static_cast<int>(backHeight_);
            // The destination runs from height to 0, which flips the image: the offscreen buffer
            // is read as top-down, while the window is bottom-up. Nearest filtering is used only
            // when no scaling is needed.
            gl_.BlitFramebuffer(0, 0, static_cast<GLint>(backWidth_), static_cast<GLint>(backHeight_), 0, height,
                                width, 0, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        if (keepPresented_) {
            // Read after the blit and before the swap, so this copy is what the window is about to
            // show, in GL's bottom-up row order.
            presented_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, presented_.data());
            presentedWidth_ = width;
            presentedHeight_ = height;
        }
        SDL_GL_SwapWindow(window_);
        ++calls_.swaps;
        backBufferDrawn_ = false;
    }
    // The window size is followed only after the swap, so the frame just shown was drawn in the
    // old arrangement.
    followWindowSize(width, height);
    if (shows && fillUndefined_) {
        // What a swap leaves in the back buffer is undefined.
        gl_.BindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
        fillTarget(undefinedColor_);
    }
    // With an interval of 0 frames are not paced at all.
    if (swapInterval_ > 0) {
        pace();
    }
    return D3D_OK;
}

const DWORD* Device::presentedBackBuffer(UINT* width, UINT* height) const {
    if (width) *width = presentedBackWidth_;
    if (height) *height = presentedBackHeight_;
    // Null until a Present has run with keepPresented_ set.
    return presentedBack_.empty() ? nullptr : presentedBack_.data();
}

DWORD Device::presentedPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= presentedWidth_ || y >= presentedHeight_) {
        return 0;
    }
    // The window's rows come bottom-up from GL.
    const auto row = static_cast<std::size_t>(presentedHeight_ - 1 - y);
    return presented_[row * static_cast<std::size_t>(presentedWidth_) + static_cast<std::size_t>(x)];
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    if (!surface || swapChain != 0 || backBuffer != 0) {
        return D3DERR_INVALIDCALL;
    }
    // The caller's reference counts toward backBuffer_.outstanding(), which Reset checks.
    backBuffer_.AddRef();
    *surface = &backBuffer_;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE*) {
    if (!texture) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    noteTextureWrite();
    // Only one level is made (levels of 0 or 1). A8 cannot be a render target, render targets must
    // be in the default pool, and only the default and managed pools are accepted.
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool knownFormat = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8;
    if (width == 0 || height == 0 || levels > 1 || !knownFormat || (renderTarget && format == D3DFMT_A8) ||
        (renderTarget && pool != D3DPOOL_DEFAULT) || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)) {
        return D3DERR_INVALIDCALL;
    }
    auto* created = new Texture(this, width, height, usage, format, pool);
    // Off the main thread the object is returned without create() having run.
    if (onMainThread()) {
        if (!makeCurrent()) {
            created->Release();
            return D3DERR_DEVICELOST;
        }
        drainReleases();
        // A texture whose storage fails is released here, so a failure never leaves a half-made
        // texture with the caller.
        if (!created->create()) {
            created->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    *texture = created;
    return D3D_OK;
}

// Usage, FVF and pool are ignored; any nonzero length is accepted.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9** buffer, HANDLE*) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    if (length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new VertexBuffer(this, length);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD, D3DFORMAT format, D3DPOOL, IDirect3DIndexBuffer9** buffer,
                                  HANDLE*) {
    if (!buffer) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = nullptr;
    // Only 16-bit indices are accepted, and fewer than 2 bytes cannot hold even one.
    if (length < 2 || format != D3DFMT_INDEX16) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = new IndexBuffer(this, length);
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = nullptr;
    if (width == 0 || height == 0 || pool != D3DPOOL_SYSTEMMEM ||
        (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8)) {
        return D3DERR_INVALIDCALL;
    }
    auto* created = new Surface(Surface::Offscreen, nullptr, this);
    created->width = width;
    created->height = height;
    created->format = format;
    // Four bytes per pixel, zeroed: 640 x 480 gives 1,228,800 bytes.
    created->memory.assign(static_cast<std::size_t>(width) * height * 4, 0);
    AddRef();
    created->AddRef();
    *surface = created;
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
    if (!renderTarget || !destSurface || !onMainThread()) {
        return D3DERR_INVALIDCALL;
    }
    auto* source = static_cast<Surface*>(renderTarget);
    auto* dest = static_cast<Surface*>(destSurface);
    if (dest->kind() != Surface::Offscreen) {
        return D3DERR_INVALIDCALL;
    }
    GLuint framebuffer = 0;
    UINT width = 0;
    UINT height = 0;
    // A back buffer without an offscreen framebuffer lives in the window's buffer, whose name is
    // 0, so a zero framebuffer is allowed only in that case.
    const bool window = source->kind() == Surface::BackBuffer && !backFramebuffer_;
    if (source->kind() == Surface::BackBuffer) {
        framebuffer = backFramebuffer_;
        width = backWidth_;
        height = backHeight_;
    } else if (source->kind() == Surface::TextureLevel && source->texture()->isRenderTarget()) {
        framebuffer = source->texture()->framebuffer();
        width = source->texture()->width();
        height = source->texture()->height();
    }
    // Sizes must match the destination exactly, since nothing is scaled.
    if ((!framebuffer && !window) || width == 0 || height == 0 || width != dest->width || height != dest->height) {
        return D3DERR_INVALIDCALL;
    }
    if (lostCalls_ > 0 || !makeCurrent()) {
        return D3DERR_DEVICELOST;
    }
    readFramebuffer(framebuffer, width, height, dest->memory.data());
    return D3D_OK;
}

void Device::readFramebuffer(GLuint framebuffer, UINT width, UINT height, std::uint8_t* into) {
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Rows of 4-byte pixels never need padding at this alignment, so the destination is packed
    // tightly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE, into);
    if (!framebuffer) {
        // The window's rows come bottom-up.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        // For example, a height of 4 swaps rows 0 and 3, then 1 and 2; with an odd height the
        // middle row stays where it is.
        for (UINT top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(into + top * rowBytes, into + (top + 1) * rowBytes, into + bottom * rowBytes);
        }
    }
}

// Clears whatever framebuffer is bound. Scissor and colour mask are reset first, so earlier state
// cannot limit the fill.
void Device::fillTarget(D3DCOLOR color) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    setClearColor(color);
    glClear(GL_COLOR_BUFFER_BIT);
}

HRESULT Device::SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* renderTarget) {
    if (renderTargetIndex != 0 || !renderTarget) {
        return D3DERR_INVALIDCALL;
    }
    auto* surface = static_cast<Surface*>(renderTarget);
    UINT width = 0;
    UINT height = 0;
    // Only the back buffer and levels of render-target textures can be drawn into; offscreen plain
    // surfaces are refused.
    if (surface->kind() == Surface::BackBuffer) {
        width = backWidth_;
        height = backHeight_;
    } else if (surface->kind() == Surface::TextureLevel && surface->texture()->isRenderTarget()) {
        width = surface->texture()->width();
        height = surface->texture()->height();
    } else {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    target_ = surface;
    // A new target brings its own viewport and scissor: the whole of it.
    viewport_ = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    scissor_ = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** renderTarget) {
    if (renderTargetIndex != 0 || !renderTarget) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    // The caller receives a new reference.
    target_->AddRef();
    *renderTarget = target_;
    return D3D_OK;
}

// Only the pairing is tracked: a nested BeginScene or an EndScene without one fails.
HRESULT Device::BeginScene() {
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

} // namespace d3d9gl
