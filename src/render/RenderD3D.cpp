/*
 * Drives Direct3D 9 for the renderer. setup creates the device and two managed buffers, beginFrame
 * sets the fixed blend, sampler and stage states, and flush turns each batch into a Command with a
 * snapshot of viewport, clip, projection, texture and wrap. While keeping_ is on, commands and
 * their vertices collect in frame_; endFrame replays them, or skips the replay when they equal
 * shown_ and no texture writes were counted. The applied_ fields cache what the device last
 * received, so unchanged states are not set again, and every reset clears that cache. setWindow
 * must come before setup for its window to be used.
 */
#include "render/RenderD3D.h"

#include "app/Application.h"
#include "core/Log.h"
#include "app/WindowWin.h"
#include "render/Bitmap.h"
#include "render/TextureD3D.h"

#include "platform/d3d9_ext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn::d3d {

namespace {

// Logs the text and also shows it in a box owned by the active window, for failures a person must
// see.
void showError(const char* text) {
    log("D3D_DEV ERR: %s", text);
    MessageBoxA(GetActiveWindow(), text, "D3D_DEV ERR", MB_OK);
}

// Truncates toward zero like an integer cast, without the undefined
// behaviour of casting NaN or a huge value.
LONG toLong(float value) {
    // NaN is the only value not equal to itself, so this sends NaN to 0.
    if (!(value == value)) {
        return 0;
    }
    // 2^24 lies well inside LONG's range, so the cast after the clamp is always defined: 1e30
    // becomes 16777216 and -3.7 becomes -3.
    const float limit = 16777216.0f;
    return static_cast<LONG>(std::clamp(value, -limit, limit));
}

// Negative sizes and NaN become 0; for example -5.0 gives 0 and 640.9 gives 640.
DWORD toDword(float value) { return static_cast<DWORD>(std::max<LONG>(toLong(value), 0)); }

void toMatrix(const glm::mat4& m, D3DMATRIX& out) {
    // glm's column-major storage of a column-vector matrix is the row-major
    // storage of the row-vector matrix Direct3D wants.
    std::memcpy(out.m, &m[0][0], sizeof(out.m));
}

} // namespace

RenderD3D::RenderD3D() = default;

// Each registered render texture is detached before the list is cleared. The buffers are released
// before the device, and the device before the Direct3D object that created it.
RenderD3D::~RenderD3D() {
    for (TextureD3D* texture : renderTargets_) {
        texture->detachRender();
    }
    renderTargets_.clear();
    boundTexture_.reset();
    if (vertexBuffer_) {
        vertexBuffer_->Release();
    }
    if (indexBuffer_) {
        indexBuffer_->Release();
    }
    if (device_) {
        device_->Release();
    }
    if (direct3d_) {
        direct3d_->Release();
    }
}

void RenderD3D::setWindow(HWND window) { window_ = window; }

// Before setup, or when the device caps could not be read, this is 0 and the base default of 16384
// applies.
int RenderD3D::maxTextureSize() const { return maxTextureSize_ > 0 ? maxTextureSize_ : Render::maxTextureSize(); }

// The size goes through toDword, so negative or NaN extents give 0. The window is the one given to
// setWindow, or else WindowWin::handle(). There is no depth buffer, which is why the Z test is
// always turned off.
void RenderD3D::fillPresentParameters(const glm::vec2& size, D3DFORMAT format) {
    presentParameters_ = D3DPRESENT_PARAMETERS{};
    presentParameters_.BackBufferWidth = toDword(size.x);
    presentParameters_.BackBufferHeight = toDword(size.y);
    presentParameters_.BackBufferFormat = format;
    presentParameters_.BackBufferCount = 1;
    presentParameters_.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParameters_.MultiSampleQuality = 0;
    presentParameters_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters_.hDeviceWindow = window_ ? window_ : WindowWin::handle();
    presentParameters_.Windowed = TRUE;
    presentParameters_.EnableAutoDepthStencil = FALSE;
    presentParameters_.Flags = 0;
    presentParameters_.FullScreen_RefreshRateInHz = 0;
    presentParameters_.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

bool RenderD3D::setup() {
    log("RenderD3D::setup() called");
    direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d_) {
        log("Could not create Direct3D Object");
        // Nothing can be drawn: tell the person, not only the log.
        MessageBoxA(GetActiveWindow(), "Could not create Direct3D Object", "D3D_DEV ERR", MB_OK);
        return false;
    }
    log("d3d created");

    D3DDISPLAYMODE mode{};
    if (FAILED(direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) || mode.Format == D3DFMT_UNKNOWN) {
        showError("Can't determine desktop video mode");
    }
    // The desktop size is the back buffer's size only when no Application exists to give its own.
    glm::vec2 size(static_cast<float>(mode.Width), static_cast<float>(mode.Height));
    if (Application* app = Application::instance()) {
        size = app->backBufferSize();
    }
    fillPresentParameters(size, mode.Format);
    log("d3d parameters set");

    const HRESULT result =
        direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, presentParameters_.hDeviceWindow,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters_, &device_);
    if (FAILED(result) || !device_) {
        // Nulled so that the destructor and every device_ check treat the renderer as having no
        // device.
        device_ = nullptr;
        log("CreateDevice failed: 0x%08x", static_cast<unsigned>(result));
        showError("Could not create Direct3D Device");
        return false;
    }
    log("d3d device created");
    D3DCAPS9 caps{};
    if (SUCCEEDED(device_->GetDeviceCaps(&caps))) {
        // The smaller of the two limits is taken, since one side value bounds both; caps of 8192 x
        // 4096 give 4096. The cap at 2^30 keeps the int cast positive.
        const DWORD side = std::min(caps.MaxTextureWidth, caps.MaxTextureHeight);
        maxTextureSize_ = static_cast<int>(std::min<DWORD>(side, 1u << 30));
        log("d3d textures up to %d x %d", maxTextureSize_, maxTextureSize_);
    }

    // On failure ready_ stays false and the error has already been shown.
    if (!createBuffers()) {
        return false;
    }
    resetTransformsAndStates();
    ready_ = true;
    return true;
}

// Releases any buffers it already has first, so it may run again. Managed-pool resources survive a
// device Reset, which is why resetDevice and resize never rebuild them.
bool RenderD3D::createBuffers() {
    if (vertexBuffer_) {
        vertexBuffer_->Release();
        vertexBuffer_ = nullptr;
    }
    if (indexBuffer_) {
        indexBuffer_->Release();
        indexBuffer_ = nullptr;
    }
    if (!device_) {
        return false;
    }
    if (FAILED(device_->CreateVertexBuffer(vertexBufferVertices * sizeof(BatchVertex), 0, vertexFormat,
                                           D3DPOOL_MANAGED, &vertexBuffer_, nullptr))) {
        vertexBuffer_ = nullptr;
        showError("Could not create vertex buffer");
        return false;
    }
    if (FAILED(device_->CreateIndexBuffer(indexBufferIndices * sizeof(std::uint16_t), 0, D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, &indexBuffer_, nullptr))) {
        indexBuffer_ = nullptr;
        showError("Could not create index buffer");
        return false;
    }
    return true;
}

// With lighting off the vertex diffuse colour reaches the stages unchanged. The Z test is off
// because the device has no depth buffer.
void RenderD3D::resetTransformsAndStates() {
    D3DMATRIX identity{};
    toMatrix(glm::mat4(1.0f), identity);
    device_->SetTransform(D3DTS_PROJECTION, &identity);
    device_->SetTransform(D3DTS_WORLD, &identity);
    device_->SetTransform(D3DTS_VIEW, &identity);
    log("d3d matrices set");
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// Puts clipState() on the device. The scissor enable is sent only when it changed or the cache is
// invalid. A disabled clip is stored with an empty rect so that any two disabled states compare
// equal. Edges truncate: x 10.7 with w 20.5 gives left 10 and right 31.
void RenderD3D::applyClip() {
    if (!device_) {
        return;
    }
    ClipState clip = clipState();
    if (!clip.enabled) {
        clip.rect = Rect();
    }
    if (!appliedClipValid_ || applied_.clip.enabled != clip.enabled) {
        device_->SetRenderState(D3DRS_SCISSORTESTENABLE, clip.enabled ? TRUE : FALSE);
    }
    if (clip.enabled) {
        const RECT rect{toLong(clip.rect.x), toLong(clip.rect.y), toLong(clip.rect.x + clip.rect.w),
                        toLong(clip.rect.y + clip.rect.h)};
        device_->SetScissorRect(&rect);
    }
    applied_.clip = clip;
    appliedClipValid_ = true;
}

// Both colour and alpha are the texture's times the vertex diffuse, so the node colour tints and
// fades textured drawing.
void RenderD3D::modulateTextureByDiffuse() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// Every registered render texture drops its device resources before Reset, and the applied-state
// cache is dropped, since the device states are about to change.
void RenderD3D::releaseRenderTargets() {
    // A texture still bound would keep its device memory alive.
    device_->SetTexture(0, nullptr);
    forgetAppliedState();
    for (TextureD3D* texture : renderTargets_) {
        texture->reset();
    }
}

void RenderD3D::resetDevice() {
    if (FAILED(device_->Reset(&presentParameters_))) {
        // The device stays unreset, so beginFrame sees D3DERR_DEVICENOTRESET again next frame and
        // retries; the 100 ms sleep spaces those attempts.
        log("RenderD3D::resetDevice() failed, retrying next frame");
        Sleep(100);
        return;
    }
    // A reset returns every device state to its default; lighting on would
    // draw everything black.
    forgetAppliedState();
    resetTransformsAndStates();
    applyClip();
}

void RenderD3D::beginFrame() {
    if (!device_) {
        return;
    }
    const HRESULT state = device_->TestCooperativeLevel();
    // A lost device cannot draw: the frame returns before BeginScene and before recording starts.
    if (state == D3DERR_DEVICELOST) {
        log("D3DERR_DEVICELOST");
        return;
    }
    if (state == D3DERR_DEVICENOTRESET) {
        log("D3DERR_DEVICENOTRESET");
        releaseRenderTargets();
        resetDevice();
        // What was shown before the reset cannot be compared with the next frame.
        forgetShownFrame();
    }

    modulateTextureByDiffuse();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetRenderState(D3DRS_ZENABLE, FALSE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // With reference 1 and a greater-or-equal test, pixels of alpha 0 are not written at all.
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device_->SetRenderState(D3DRS_ALPHAREF, 1);
    device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX projection{};
    toMatrix(getProjection(), projection);
    device_->SetTransform(D3DTS_PROJECTION, &projection);
    device_->BeginScene();
    // The states just set are not what the last frame's draws left.
    appliedValid_ = false;
    // Recording starts afresh: every flush of this frame goes into frame_ until endFrame or
    // drawKeptFrame.
    frame_.clear();
    keeping_ = true;
}

void RenderD3D::endFrame() {
    if (!device_) {
        clearBatch();
        return;
    }
    flush(FlushReason::FrameEnd);
    if (keeping_) {
        keeping_ = false;
        // The replay is skipped only when the commands, vertices and indices are all equal to
        // shown_ and the count vornD3D9TextureWrites reports has not moved since shown_ was
        // stored; in that case only repeatedFrames_ grows.
        if (shownValid_ && shownTextureWrites_ == vornD3D9TextureWrites(device_) && frame_ == shown_) {
            ++repeatedFrames_;
        } else {
            submitRecord(frame_);
            // The swap leaves this frame in shown_ without copying it, and the next line empties
            // the old one for reuse.
            std::swap(frame_, shown_);
            shownValid_ = true;
            shownTextureWrites_ = vornD3D9TextureWrites(device_);
        }
        frame_.clear();
    } else {
        // Part of the frame went straight to the device.
        forgetShownFrame();
    }
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
    // The last texture drawn is not kept alive until the next frame.
    applied_.texture.reset();
    boundTexture_.reset();
    appliedValid_ = false;
}

// Stops recording partway through a frame. What was recorded so far is drawn now, and later
// flushes go straight to the device. The shown frame is forgotten because this frame will never be
// recorded whole, and endFrame then takes its forgetting branch.
void RenderD3D::drawKeptFrame() {
    if (!keeping_) {
        return;
    }
    keeping_ = false;
    submitRecord(frame_);
    frame_.clear();
    forgetShownFrame();
}

void RenderD3D::forgetShownFrame() {
    shownValid_ = false;
    shown_.clear();
}

void RenderD3D::FrameRecord::clear() {
    commands.clear();
    vertices.clear();
    indices.clear();
}

bool RenderD3D::FrameRecord::operator==(const FrameRecord& other) const {
    // An empty vector's data may be null, which memcmp must not be given.
    return commands == other.commands && vertices.size() == other.vertices.size() &&
           indices.size() == other.indices.size() &&
           (vertices.empty() ||
            std::memcmp(vertices.data(), other.vertices.data(), vertices.size() * sizeof(BatchVertex)) == 0) &&
           (indices.empty() ||
            std::memcmp(indices.data(), other.indices.data(), indices.size() * sizeof(std::uint16_t)) == 0);
}

// A snapshot of everything a command needs in order to be drawn later. The viewport is read back
// from the device, a disabled clip gets an empty rect as in applyClip, and the texture is held by
// shared_ptr, so recorded commands keep their textures alive until the record is cleared.
RenderD3D::DeviceState RenderD3D::stateNow() {
    DeviceState state;
    D3DVIEWPORT9 viewport{};
    device_->GetViewport(&viewport);
    state.viewport = Viewport{viewport.X, viewport.Y, viewport.Width, viewport.Height, viewport.MinZ, viewport.MaxZ};
    state.clip = clipState();
    if (!state.clip.enabled) {
        state.clip.rect = Rect();
    }
    state.projection = getProjection();
    state.texture = boundTexture_;
    state.wrapU = wrapU();
    state.wrapV = wrapV();
    return state;
}

// Replays a record, then restores the viewport and clip that were current before. The clip is
// saved on its own because applyTarget overwrites clipState() with each command's clip.
void RenderD3D::submitRecord(const FrameRecord& record) {
    if (record.commands.empty()) {
        return;
    }
    const DeviceState now = stateNow();
    const ClipState clip = clipState();
    for (const Command& command : record.commands) {
        applyTarget(command.state);
        if (command.clear) {
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, command.clearColor, 1.0f, 0);
        } else {
            // Each command's vertices and indices start at its own offsets into the record's
            // shared arrays.
            submit(command, record.vertices.data() + command.firstVertex, record.indices.data() + command.firstIndex);
        }
    }
    applyTarget(now);
    setClipState(clip);
}

void RenderD3D::setDeviceViewport(const Viewport& viewport) {
    D3DVIEWPORT9 vp{viewport.x, viewport.y, viewport.width, viewport.height, viewport.minZ, viewport.maxZ};
    // A refused viewport leaves the device's own in place, whatever that is.
    appliedViewportValid_ = SUCCEEDED(device_->SetViewport(&vp));
    // The cache is updated even when the device refused the viewport; the flag being false forces
    // a retry on the next applyTarget.
    applied_.viewport = viewport;
}

// Sets only the viewport and clip, and only where they differ from the cache. Drawing states are
// left to applyDrawing.
void RenderD3D::applyTarget(const DeviceState& state) {
    if (!appliedViewportValid_ || !(applied_.viewport == state.viewport)) {
        setDeviceViewport(state.viewport);
    }
    // This must come before applyClip, which reads clipState() and not its argument.
    setClipState(state.clip);
    if (!appliedClipValid_ || !(applied_.clip == state.clip)) {
        applyClip();
    }
}

void RenderD3D::applyDrawing(const DeviceState& state) {
    // After BeginScene, endFrame or a reset the cache says nothing, so every state is sent:
    // stream, indices, vertex format and all the rest.
    const bool all = !appliedValid_;
    if (all) {
        device_->SetStreamSource(0, vertexBuffer_, 0, sizeof(BatchVertex));
        device_->SetIndices(indexBuffer_);
        device_->SetFVF(vertexFormat);
        device_->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    }
    if (all || applied_.projection != state.projection) {
        D3DMATRIX projection{};
        toMatrix(state.projection, projection);
        device_->SetTransform(D3DTS_PROJECTION, &projection);
    }
    auto* texture = dynamic_cast<TextureD3D*>(state.texture.get());
    IDirect3DTexture9* deviceTexture = texture ? texture->deviceTexture() : nullptr;
    const StageMode stage =
        !texture ? StageMode::Untextured : (texture->format() == PixelFormatA8 ? StageMode::Alpha : StageMode::Modulate);
    if (all || deviceTexture != appliedDeviceTexture_) {
        device_->SetTexture(0, deviceTexture);
    }
    if (all || stage != appliedStage_) {
        switch (stage) {
        case StageMode::Alpha:
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            // On stage 0 the current colour is the vertex diffuse, so the glyph's colour comes
            // from the vertex alone.
            device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
            // The glyph's coverage times the vertex alpha, so that text fades
            // with its node and a translucent shadow colour stays translucent.
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            break;
        case StageMode::Modulate:
            modulateTextureByDiffuse();
            break;
        case StageMode::Untextured:
            // Untextured geometry takes the vertex colour and alpha.
            device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            break;
        }
    }
    if (all || applied_.wrapU != state.wrapU) {
        // A wrap value of 1 repeats and any other value clamps, as setTextureWrap promises.
        device_->SetSamplerState(0, D3DSAMP_ADDRESSU, state.wrapU == 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    }
    if (all || applied_.wrapV != state.wrapV) {
        device_->SetSamplerState(0, D3DSAMP_ADDRESSV, state.wrapV == 1 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    }
    applied_.projection = state.projection;
    applied_.texture = state.texture;
    applied_.wrapU = state.wrapU;
    applied_.wrapV = state.wrapV;
    appliedDeviceTexture_ = deviceTexture;
    appliedStage_ = stage;
    appliedValid_ = true;
}

void RenderD3D::setViewport(const Rect& viewport) {
    if (!device_) {
        return;
    }
    // Each field goes through toDword, so a negative or NaN rect edge becomes 0.
    setDeviceViewport(Viewport{toDword(viewport.x), toDword(viewport.y), toDword(viewport.w), toDword(viewport.h)});
}

Rect RenderD3D::getViewport() {
    D3DVIEWPORT9 vp{};
    // An empty Rect comes back when there is no device or the query fails.
    if (!device_ || FAILED(device_->GetViewport(&vp))) {
        return Rect();
    }
    return Rect(static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                static_cast<float>(vp.Height));
}

// The texture gets the device pointer as it is at this moment.
std::shared_ptr<Texture> RenderD3D::createTexture() { return std::make_shared<TextureD3D>(device_); }

std::shared_ptr<Texture> RenderD3D::createRenderTexture(int width, int height) {
    return std::make_shared<TextureD3D>(this, width, height);
}

void RenderD3D::clear(const Color& color) {
    // With no target to draw into, the clear is dropped, as flush drops draws in that case.
    if (!device_ || targetMissing_) {
        return;
    }
    if (keeping_) {
        // Draws before it are ordered before it.
        flush(FlushReason::Clear);
        Command command;
        // The snapshot fixes which viewport and clip the replayed clear uses.
        command.state = stateNow();
        command.clear = true;
        command.clearColor = color.toARGB();
        frame_.commands.push_back(std::move(command));
        return;
    }
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, color.toARGB(), 1.0f, 0);
}

void RenderD3D::setTexture(const std::shared_ptr<Texture>& texture) {
    // Textures are compared by pointer: rebinding the same one keeps batching.
    if (texture.get() != boundTexture_.get()) {
        flush(FlushReason::Texture);
    }
    boundTexture_ = texture;
}

void RenderD3D::unsetTexture() {
    if (boundTexture_) {
        flush(FlushReason::Texture);
    }
    boundTexture_.reset();
}

// Empty batches, a missing device, buffers or target, and a bound texture with no device texture
// all discard the batch with no flush counted. Otherwise the batch is recorded while keeping_ is
// on and drawn at once when it is off.
void RenderD3D::flush(FlushReason reason) {
    const std::size_t vertexCount = batchVertexCount();
    const std::size_t indexCount = batchIndexCount();
    if (vertexCount == 0 || indexCount == 0) {
        clearBatch();
        return;
    }
    if (!device_ || !vertexBuffer_ || !indexBuffer_ || targetMissing_) {
        // Nowhere to draw: into the wrong target would be worse than nothing.
        clearBatch();
        return;
    }
    auto* texture = dynamic_cast<TextureD3D*>(boundTexture_.get());
    if (boundTexture_ && (!texture || !texture->deviceTexture())) {
        // A texture that never reached the device draws as nothing.
        clearBatch();
        return;
    }

    Command command;
    command.state = stateNow();
    command.vertexCount = vertexCount;
    command.indexCount = indexCount;
    if (keeping_) {
        command.firstVertex = frame_.vertices.size();
        command.firstIndex = frame_.indices.size();
        // Example: with 120 vertices already recorded, a batch of 40 gets firstVertex 120 and
        // takes entries 120 to 159.
        frame_.vertices.insert(frame_.vertices.end(), batchVertices(), batchVertices() + vertexCount);
        frame_.indices.insert(frame_.indices.end(), batchIndices(), batchIndices() + indexCount);
        frame_.commands.push_back(std::move(command));
    } else {
        submit(command, batchVertices(), batchIndices());
    }
    countFlush(reason);
    clearBatch();
}

// vertexCount must not exceed vertexBufferVertices, and indexCount must not exceed
// indexBufferIndices, because the copies go into buffers of those sizes. Each draw uploads its
// whole batch from offset 0, with DISCARD locks so the device need not wait for the previous draw.
void RenderD3D::submit(const Command& command, const BatchVertex* vertices, const std::uint16_t* indices) {
    const std::size_t vertexCount = command.vertexCount;
    const std::size_t indexCount = command.indexCount;
    auto* texture = dynamic_cast<TextureD3D*>(command.state.texture.get());
    // The texture check is repeated because a recorded command can be replayed after its texture
    // lost its device texture.
    if (command.state.texture && (!texture || !texture->deviceTexture())) {
        return;
    }
    void* target = nullptr;
    if (FAILED(vertexBuffer_->Lock(0, 0, &target, D3DLOCK_DISCARD)) || !target) {
        log("lock vb error");
        return;
    }
    std::memcpy(target, vertices, vertexCount * sizeof(BatchVertex));
    vertexBuffer_->Unlock();
    target = nullptr;
    if (FAILED(indexBuffer_->Lock(0, 0, &target, D3DLOCK_DISCARD)) || !target) {
        log("lock ib error");
        return;
    }
    std::memcpy(target, indices, indexCount * sizeof(std::uint16_t));
    indexBuffer_->Unlock();

    applyDrawing(command.state);
    // Indices come in threes, one triangle each: a quad's 6 indices draw 2 triangles.
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<UINT>(vertexCount), 0,
                                  static_cast<UINT>(indexCount / 3));
}

void RenderD3D::setClipRect(const Rect& rect, bool inWindowPixels) {
    // The batch so far is flushed under the old clip before the clip changes.
    flush(FlushReason::Clip);
    Rect r = rect;
    if (!inWindowPixels) {
        const glm::mat4 m = getMatrix();
        // Only the rect's corner goes through the current matrix. Its width and height are divided
        // by the application's clip scale alone.
        const float x = m[0][0] * rect.x + m[1][0] * rect.y + m[3][0];
        const float y = m[0][1] * rect.x + m[1][1] * rect.y + m[3][1];
        glm::vec2 scale(1.0f, 1.0f);
        glm::vec2 offset(0.0f, 0.0f);
        if (Application* app = Application::instance()) {
            scale = app->clipScale();
            offset = app->clipOffset();
        }
        // Before the first viewport is computed the scale is still 0.
        if (scale.x == 0.0f || scale.y == 0.0f) {
            scale = glm::vec2(1.0f, 1.0f);
        }
        // Example: an identity matrix, rect (100, 50, 200, 100), scale 0.5 and offset (10, 0) give
        // (210, 100, 400, 200) in window pixels.
        r = Rect(x / scale.x + offset.x, y / scale.y + offset.y, rect.w / scale.x, rect.h / scale.y);
    }
    if (clipState().enabled) {
        // Nested clips narrow down: the new rect is cut to the one already in force.
        r = r.intersection(clipState().rect);
    }
    setClipState(ClipState{true, r});
    // A kept frame puts each command's clip on the device as it draws.
    if (!keeping_) {
        applyClip();
    }
}

void RenderD3D::disableClip() {
    flush(FlushReason::Clip);
    // The rect is kept, but a disabled clip is stored with an empty rect once stateNow or
    // applyClip normalises it.
    setClipState(ClipState{false, clipState().rect});
    if (!keeping_) {
        applyClip();
    }
}

// Resets the device to the new back buffer size. Render targets and the shown frame are dropped
// first, and the states are restored afterwards. A failed reset is only logged, and without a
// device nothing happens.
void RenderD3D::resize(const glm::vec2& size) {
    if (!device_ || !direct3d_) {
        return;
    }
    D3DDISPLAYMODE mode{};
    direct3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    fillPresentParameters(size, mode.Format);
    releaseRenderTargets();
    forgetShownFrame();
    if (FAILED(device_->Reset(&presentParameters_))) {
        log("RenderD3D::resize() reset failed");
    }
    forgetAppliedState();
    resetTransformsAndStates();
    applyClip();
}

// No duplicate check is made: a texture added twice stays listed once after one removal.
void RenderD3D::addRenderTarget(TextureD3D* texture) { renderTargets_.push_back(texture); }

// Removes the first matching entry; false when the texture was not registered.
bool RenderD3D::removeRenderTarget(TextureD3D* texture) {
    const auto found = std::find(renderTargets_.begin(), renderTargets_.end(), texture);
    if (found == renderTargets_.end()) {
        return false;
    }
    renderTargets_.erase(found);
    return true;
}

} // namespace vorn::d3d
