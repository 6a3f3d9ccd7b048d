// Textures, surfaces and buffers of our Direct3D 9 layer.

#include "platform/d3d9_gl.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace d3d9gl {

namespace {

template <typename T>
bool loadEntry(T& entry, const char* name) {
    // Entry points are looked up through SDL in the current GL context; a missing one is reported
    // by name on standard error.
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    if (!entry) {
        std::fprintf(stderr, "d3d9: OpenGL entry point %s is missing\n", name);
    }
    return entry != nullptr;
}

} // namespace

bool GlFunctions::load() {
    // Uses &= rather than stopping at the first failure, so every missing entry point is tried and
    // reported in a single run.
    bool ok = true;
    ok &= loadEntry(GenFramebuffers, "glGenFramebuffers");
    ok &= loadEntry(DeleteFramebuffers, "glDeleteFramebuffers");
    ok &= loadEntry(BindFramebuffer, "glBindFramebuffer");
    ok &= loadEntry(FramebufferTexture2D, "glFramebufferTexture2D");
    ok &= loadEntry(CheckFramebufferStatus, "glCheckFramebufferStatus");
    ok &= loadEntry(BlitFramebuffer, "glBlitFramebuffer");
    ok &= loadEntry(CreateShader, "glCreateShader");
    ok &= loadEntry(DeleteShader, "glDeleteShader");
    ok &= loadEntry(ShaderSource, "glShaderSource");
    ok &= loadEntry(CompileShader, "glCompileShader");
    ok &= loadEntry(GetShaderiv, "glGetShaderiv");
    ok &= loadEntry(GetShaderInfoLog, "glGetShaderInfoLog");
    ok &= loadEntry(CreateProgram, "glCreateProgram");
    ok &= loadEntry(DeleteProgram, "glDeleteProgram");
    ok &= loadEntry(AttachShader, "glAttachShader");
    ok &= loadEntry(BindAttribLocation, "glBindAttribLocation");
    ok &= loadEntry(LinkProgram, "glLinkProgram");
    ok &= loadEntry(GetProgramiv, "glGetProgramiv");
    ok &= loadEntry(GetProgramInfoLog, "glGetProgramInfoLog");
    ok &= loadEntry(UseProgram, "glUseProgram");
    ok &= loadEntry(GetUniformLocation, "glGetUniformLocation");
    ok &= loadEntry(Uniform1i, "glUniform1i");
    ok &= loadEntry(Uniform1f, "glUniform1f");
    ok &= loadEntry(UniformMatrix4fv, "glUniformMatrix4fv");
    ok &= loadEntry(EnableVertexAttribArray, "glEnableVertexAttribArray");
    ok &= loadEntry(DisableVertexAttribArray, "glDisableVertexAttribArray");
    ok &= loadEntry(VertexAttribPointer, "glVertexAttribPointer");
    ok &= loadEntry(VertexAttrib4f, "glVertexAttrib4f");
    ok &= loadEntry(BlendEquation, "glBlendEquation");
    ok &= loadEntry(DrawRangeElements, "glDrawRangeElements");
    ok &= loadEntry(ActiveTexture, "glActiveTexture");
    // These four are optional and are stored even when null; readBack tests GetTextureSubImage
    // before using it and falls back when it is absent.
    GetTextureSubImage = reinterpret_cast<PFNGLGETTEXTURESUBIMAGEPROC>(SDL_GL_GetProcAddress("glGetTextureSubImage"));
    GetProgramBinary = reinterpret_cast<PFNGLGETPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glGetProgramBinary"));
    ProgramBinary = reinterpret_cast<PFNGLPROGRAMBINARYPROC>(SDL_GL_GetProcAddress("glProgramBinary"));
    ProgramParameteri = reinterpret_cast<PFNGLPROGRAMPARAMETERIPROC>(SDL_GL_GetProcAddress("glProgramParameteri"));
    return ok;
}

// Surfaces

Surface::Surface(Kind kind, Texture* texture, Device* device) : kind_(kind), texture_(texture), device_(device) {}

// A texture level or back buffer hands its count to its owner and returns the owner's count; own_
// is still counted so that Release can spot releases that were never matched by an AddRef.
ULONG Surface::AddRef() {
    const int own = ++own_;
    switch (kind_) {
    case TextureLevel:
        return texture_->AddRef();
    case BackBuffer:
        return device_->AddRef();
    case Offscreen:
        break;
    }
    return static_cast<ULONG>(own);
}

ULONG Surface::Release() {
    if (own_.load() <= 0) {
        // More releases than references: ignore rather than free twice.
        return 0;
    }
    const int own = --own_;
    switch (kind_) {
    case TextureLevel:
        return texture_->Release();
    case BackBuffer:
        return device_->Release();
    case Offscreen:
        break;
    }
    // Only an offscreen surface owns itself: at zero it is deleted, and the device is released
    // afterwards through a pointer copied out first, because the members are gone after the
    // delete.
    if (own == 0) {
        Device* device = device_;
        delete this;
        device->Release();
    }
    return static_cast<ULONG>(own);
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    switch (kind_) {
    case TextureLevel:
        return texture_->LockRect(0, lockedRect, rect, flags);
    case BackBuffer:
        return D3DERR_INVALIDCALL;
    case Offscreen:
        break;
    }
    if (!lockedRect) {
        return D3DERR_INVALIDCALL;
    }
    // Offscreen memory is 4 bytes per pixel with rows packed tightly: for a width of 10 and a rect
    // whose top is 2 and left is 3, the pitch is 40 and the offset is 2 * 40 + 3 * 4 = 92.
    const INT pitch = static_cast<INT>(width * 4);
    std::size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(width) ||
            rect->bottom > static_cast<LONG>(height) || rect->left > rect->right || rect->top > rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        offset = static_cast<std::size_t>(rect->top) * pitch + static_cast<std::size_t>(rect->left) * 4;
    }
    lockedRect->Pitch = pitch;
    lockedRect->pBits = memory.data() + offset;
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (kind_ == TextureLevel) {
        return texture_->UnlockRect(0);
    }
    // Unlocking an offscreen surface is a no-op because its lock hands out the memory directly; a
    // back buffer cannot be locked, so it cannot be unlocked either.
    return kind_ == Offscreen ? D3D_OK : D3DERR_INVALIDCALL;
}

// Textures

Texture::Texture(Device* device, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), width_(width), height_(height), usage_(usage), format_(format), pool_(pool),
      surface_(Surface::TextureLevel, this, device) {
    // Each texture holds a device reference and counts itself in its pool; the destructor undoes
    // both in the same order.
    device_->AddRef();
    device_->resourceCreated(pool_);
}

Texture::~Texture() {
    // The device drops its pointers to the texture and its level surface before the GL objects go
    // away.
    device_->forget(this);
    device_->forget(&surface_);
    if (texture_ || framebuffer_) {
        // GL may only be called on the main thread; from any other thread the names are queued for
        // the device to delete later.
        if (device_->onMainThread()) {
            device_->deleteObjects(texture_, framebuffer_);
        } else {
            device_->queueRelease(texture_, framebuffer_);
        }
    }
    device_->resourceDestroyed(pool_);
    device_->Release();
}

ULONG Texture::AddRef() { return ++refs_; }

ULONG Texture::Release() { return releaseReference(refs_, this); }

bool Texture::create() {
    if (texture_) {
        return true;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The size is only checked when the driver reports one; larger sizes are refused up front
    // rather than failing at storage time.
    if (largest > 0 && (width_ > static_cast<UINT>(largest) || height_ > static_cast<UINT>(largest))) {
        return false;
    }
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Before the storage is made: a texture whose filter asks for mipmaps
    // gets room for the whole chain, a third more than the one level used.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // setSampling skips values equal to its cache, so the cache is cleared first: a fresh GL
    // texture's defaults match none of these values, which forces all four to be set.
    sampling_ = {0, 0, 0, 0};
    setSampling(GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT);
    // A render target is drawn into whole; other textures get their rows
    // as they are written.
    if (isRenderTarget() && !storeRows(height_)) {
        // On failure the GL name is deleted and texture_ reset, so that the next bind tries create
        // again from scratch.
        glDeleteTextures(1, &texture_);
        texture_ = 0;
        return false;
    }
    return true;
}

bool Texture::storeRows(UINT rows) {
    // Room for one more row than written, so that filtering below the last
    // written row finds a row there (uploadPending clears it); and rounded
    // up, so that a texture filled a few rows at a time grows seldom.
    UINT stored = std::min<UINT>(rows + 1, height_);
    // Storage only ever grows; a request for no more rows than are already stored changes nothing.
    if (stored <= storedRows_) {
        return true;
    }
    if (stored < height_) {
        // Example on a 512-row texture: 10 written rows ask for 11, which rounds up to 64; 100
        // rows ask for 101, which rounds to 128; 511 rows ask for 512, the full height, with no
        // rounding.
        stored = std::min<UINT>(std::bit_ceil(std::max<UINT>(stored, 64u)), height_);
    }
    const std::size_t pitch = static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel());
    std::vector<std::uint8_t> kept;
    if (storedRows_ > 0) {
        kept.resize(pitch * storedRows_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // glTexImage2D discards what the level held, so the rows stored so far are read out first
        // and written back once the level has been remade larger.
        glGetTexImage(GL_TEXTURE_2D, 0, glFormat(), GL_UNSIGNED_BYTE, kept.data());
    }
    // Drains errors left over from earlier calls, so that the check after glTexImage2D sees only
    // the allocation's own error.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The test limit is checked against the bytes of the whole new level, not just the rows being
    // added.
    const bool refused = device_->refusesStorage(pitch * stored);
    if (!refused) {
        glTexImage2D(GL_TEXTURE_2D, 0, format_ == D3DFMT_A8 ? GL_ALPHA8 : GL_RGBA8, static_cast<GLsizei>(width_),
                     static_cast<GLsizei>(stored), 0, glFormat(), GL_UNSIGNED_BYTE, nullptr);
    }
    if (refused || glGetError() != GL_NO_ERROR) {
        std::fprintf(stderr, "d3d9: no room for %u rows of a %u x %u texture\n", stored, width_, height_);
        return false;
    }
    device_->noteTextureStorage();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (const D3DCOLOR* fill = device_->undefinedFill()) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(*fill), static_cast<std::uint8_t>(*fill >> 8),
                                       static_cast<std::uint8_t>(*fill >> 16), static_cast<std::uint8_t>(*fill >> 24)};
        const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel());
        std::vector<std::uint8_t> filled(pitch * (stored - storedRows_));
        for (std::size_t i = 0; i < filled.size(); ++i) {
            // Only the newly added rows are filled, with the color's bytes low byte first and
            // repeated for each pixel; a one-byte-per-pixel texture takes the top byte, the alpha
            // of a D3DCOLOR.
            filled[i] = bpp == 1 ? bytes[3] : bytes[i % 4];
        }
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(storedRows_), static_cast<GLsizei>(width_),
                        static_cast<GLsizei>(stored - storedRows_), glFormat(), GL_UNSIGNED_BYTE, filled.data());
    }
    if (!kept.empty()) {
        // The rows read back before the resize go back to rows 0 .. storedRows_-1; the fill above
        // covered only the rows after them, so the two never overlap.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(storedRows_),
                        glFormat(), GL_UNSIGNED_BYTE, kept.data());
    }
    storedRows_ = stored;
    return true;
}

// Acts on whatever texture is bound to GL_TEXTURE_2D, so callers bind this texture first.
void Texture::setSampling(GLint minFilter, GLint magFilter, GLint wrapS, GLint wrapT) {
    const std::array<GLint, 4> wanted{minFilter, magFilter, wrapS, wrapT};
    if (wanted == sampling_) {
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    sampling_ = wanted;
}

// Returns the GL name ready to sample, or 0 when creating the texture, uploading its pending
// writes or making its storage fails. It leaves this texture bound.
GLuint Texture::bind() {
    if (!texture_ && !create()) {
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    if (!uploadPending()) {
        return 0;
    }
    // Never drawn without storage: GL samples such a texture as opaque black.
    if (storedRows_ == 0 && !storeRows(1)) {
        return 0;
    }
    return texture_;
}

bool Texture::uploadPending() {
    if (pending_.empty()) {
        return true;
    }
    LONG bottom = 0;
    // The storage must reach the lowest row any staged rectangle touches; rows above it are
    // already covered, because storage only ever starts at row 0.
    for (const Staged& staged : pending_) {
        bottom = std::max(bottom, staged.rect.bottom);
    }
    if (!storeRows(static_cast<UINT>(bottom))) {
        // Nowhere to put them: they are not kept waiting either.
        std::vector<Staged>().swap(pending_);
        return false;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Uploaded in the order they were staged, so where rectangles overlap the later write wins, as
    // it did in the locked copy.
    for (const Staged& staged : pending_) {
        const RECT& r = staged.rect;
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, glFormat(),
                        GL_UNSIGNED_BYTE, staged.pixels.data());
    }
    std::vector<Staged>().swap(pending_);
    // New storage holds whatever the driver left there: the row below the
    // lowest written one, which filtering reads, is made the zeros the
    // whole texture would hold.
    const auto written = static_cast<UINT>(bottom);
    // Example: a first upload of rows 0..9 into a 512-row texture stores 64 rows, and row 10 is
    // cleared; later uploads that reach no lower than row 10 clear nothing.
    if (written > writtenRows_ && written < storedRows_) {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(bytesPerPixel());
        const std::vector<std::uint8_t> zeros(rowBytes);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(written), static_cast<GLsizei>(width_), 1, glFormat(),
                        GL_UNSIGNED_BYTE, zeros.data());
    }
    writtenRows_ = std::max(writtenRows_, written);
    return true;
}

void Texture::readBack(const RECT& rect, std::uint8_t* into) {
    // Rows past the stored ones hold zeros, as the caller's copy does.
    const GLsizei w = rect.right - rect.left;
    // Only stored rows are read, so for a rect with top 2 and bottom 10 and 8 stored rows, h is 6
    // and the last two rows keep what the caller put there.
    const GLsizei h = std::min<LONG>(rect.bottom, static_cast<LONG>(storedRows_)) - rect.top;
    if (w <= 0 || h <= 0) {
        return;
    }
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel());
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * bpp;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GlFunctions& gl = device_->gl();
    // Reads the texture by name with no bind needed, and only the rectangle.
    if (gl.GetTextureSubImage) {
        gl.GetTextureSubImage(texture_, 0, rect.left, rect.top, 0, w, h, 1, glFormat(), GL_UNSIGNED_BYTE,
                              static_cast<GLsizei>(size), into);
        return;
    }
    // The whole level, for a moment, to copy the rectangle out of.
    const std::size_t pitch = width_ * bpp;
    std::vector<std::uint8_t> level(pitch * storedRows_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glGetTexImage(GL_TEXTURE_2D, 0, glFormat(), GL_UNSIGNED_BYTE, level.data());
    for (GLsizei y = 0; y < h; ++y) {
        std::memcpy(into + static_cast<std::size_t>(y) * w * bpp,
                    level.data() + (static_cast<std::size_t>(rect.top) + y) * pitch + rect.left * bpp,
                    static_cast<std::size_t>(w) * bpp);
    }
}

// Made on first use and kept afterwards. A successful call leaves the new framebuffer bound, and
// bind() has already given the texture its storage: a render target gets every row when it is
// created.
GLuint Texture::framebuffer() {
    if (framebuffer_) {
        return framebuffer_;
    }
    const GLuint texture = bind();
    if (!texture) {
        return 0;
    }
    const GlFunctions& gl = device_->gl();
    gl.GenFramebuffers(1, &framebuffer_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // An incomplete framebuffer is unbound and deleted, and 0 is returned; the next call tries
    // again.
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "d3d9: render target of %u x %u is not usable\n", width_, height_);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
    }
    return framebuffer_;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
    // Default-pool textures (render targets) live on the device alone.
    if (level != 0 || !lockedRect || isLocked_ || pool_ == D3DPOOL_DEFAULT) {
        return D3DERR_INVALIDCALL;
    }
    RECT area{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > area.right || rect->bottom > area.bottom ||
            rect->left > rect->right || rect->top > rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        area = *rect;
    }
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel());
    const std::size_t pitch = static_cast<std::size_t>(area.right - area.left) * bpp;
    const std::size_t rows = static_cast<std::size_t>(area.bottom - area.top);
    locked_.rect = area;
    // The copy starts as zeros, which is what a discarded lock, rows without storage and a texture
    // never uploaded all show.
    locked_.pixels.assign(pitch * rows, 0);
    // The pixels the rectangle holds now: GL's, then what waits to reach GL.
    // Off the main thread GL cannot be asked; a texture is only ever filled
    // there before it is first drawn, so GL holds nothing yet.
    const bool discard = (flags & D3DLOCK_DISCARD) != 0;
    if (!discard && pitch != 0 && rows != 0) {
        // On the main thread uploadPending empties pending_ before the read-back, so the loop
        // below only has work when GL could not be asked, or no GL texture exists yet.
        if (texture_ && device_->onMainThread()) {
            glBindTexture(GL_TEXTURE_2D, texture_);
            if (!uploadPending()) {
                std::vector<std::uint8_t>().swap(locked_.pixels);
                return D3DERR_OUTOFVIDEOMEMORY;
            }
            readBack(area, locked_.pixels.data());
        }
        for (const Staged& staged : pending_) {
            // Example: area columns 0..8 and a staged rect at columns 4..12 overlap at columns
            // 4..8, so each shared row copies 4 pixels from the staged rect's column 0 into the
            // area's column 4.
            const LONG left = std::max(area.left, staged.rect.left);
            const LONG right = std::min(area.right, staged.rect.right);
            const std::size_t from = static_cast<std::size_t>(staged.rect.right - staged.rect.left) * bpp;
            for (LONG y = std::max(area.top, staged.rect.top); left < right && y < std::min(area.bottom, staged.rect.bottom);
                 ++y) {
                std::memcpy(locked_.pixels.data() + static_cast<std::size_t>(y - area.top) * pitch +
                                static_cast<std::size_t>(left - area.left) * bpp,
                            staged.pixels.data() + static_cast<std::size_t>(y - staged.rect.top) * from +
                                static_cast<std::size_t>(left - staged.rect.left) * bpp,
                            static_cast<std::size_t>(right - left) * bpp);
            }
        }
    }
    isLocked_ = true;
    // A read-only lock is only remembered so that UnlockRect can throw the copy away instead of
    // staging it.
    readOnly_ = (flags & D3DLOCK_READONLY) != 0;
    lockedRect->Pitch = static_cast<INT>(pitch);
    lockedRect->pBits = locked_.pixels.data();
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level != 0 || !isLocked_) {
        return D3DERR_INVALIDCALL;
    }
    isLocked_ = false;
    Staged written{locked_.rect, {}};
    // The pixels move into the staged entry, leaving locked_ empty for the next lock; a zero-area
    // lock has no pixels and stages nothing.
    written.pixels.swap(locked_.pixels);
    if (readOnly_ || written.pixels.empty()) {
        return D3D_OK;
    }
    pending_.push_back(std::move(written));
    device_->noteTextureWrite();
    // Off the main thread the upload waits for the first bind (and a draw
    // that cannot store it fails there).
    if (device_->onMainThread() && !bind()) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || !surface) {
        return D3DERR_INVALIDCALL;
    }
    // The level surface is a member of the texture, and its AddRef counts on the texture, so a
    // caller's surface reference keeps the texture alive.
    surface_.AddRef();
    *surface = &surface_;
    return D3D_OK;
}

// Buffers

HRESULT Buffer::lock(UINT offset, UINT size, void** data) {
    if (!data) {
        return D3DERR_INVALIDCALL;
    }
    const UINT total = length();
    // size 0 locks from offset to the end of the buffer. The test is written as total - offset so
    // that it cannot overflow: with total 100 and offset 90, a size of 20 exceeds the 10 remaining
    // and is refused.
    if (offset > total || (size != 0 && size > total - offset)) {
        *data = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.get() + offset;
    return D3D_OK;
}

template <typename Interface>
DeviceBuffer<Interface>::DeviceBuffer(Device* device, UINT length) : device_(device), buffer_(length) {
    device_->AddRef();
}

template <typename Interface>
DeviceBuffer<Interface>::~DeviceBuffer() {
    device_->forget(this);
    device_->Release();
}

// The members of the template are defined only in this file, so these two instantiations are the
// only ones other files can link against.
template class DeviceBuffer<IDirect3DVertexBuffer9>;
template class DeviceBuffer<IDirect3DIndexBuffer9>;

} // namespace d3d9gl
