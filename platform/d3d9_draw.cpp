// Drawing on the device of our Direct3D 9 layer: the fixed pipeline's stage
// 0, blending, alpha test, culling and scissor carried out by one GL program.

#include "platform/d3d9_gl.h"
#include "platform/d3d9_program_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace d3d9gl {

namespace {

// The vertex stage. The matrix applyProgram uploads maps a position to clip space. Colour arrives
// as normalised bytes in memory order B, G, R, A, so .bgra yields red, green, blue, alpha. 2z - w
// maps a Direct3D depth of 0..1 over w onto GL's -1..1. rowScale stretches v over the rows GL
// stores: with 256 texture rows and 64 stored, rowScale is 4, so v = 0.25 reaches 1.0, the last
// stored row.
const char* const vertexShader = R"(#version 120
attribute vec3 position;
attribute vec4 color;
attribute vec2 texcoord;
uniform mat4 transform;
// The texture's rows over the rows GL stores of it.
uniform float rowScale;
varying vec4 vColor;
varying vec2 vTexcoord;
void main() {
    vec4 p = transform * vec4(position, 1.0);
    // A texture target keeps its top row first, so y is mirrored (the
    // transform mirrors it back for the window); depth runs 0 to 1 here and
    // -1 to 1 in GL.
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    vColor = color.bgra;
    vTexcoord = vec2(texcoord.x, texcoord.y * rowScale);
}
)";

// Stage 0 of the fixed pipeline: arguments 0 diffuse, 1 current (the
// diffuse colour at stage 0), 2 texture; operations 1 disable, 2 select
// the first argument, 3 the second, 4 modulate.
const char* const fragmentShader = R"(#version 120
uniform sampler2D sampler;
uniform int textureMode;
uniform int colorOp;
uniform int colorArg1;
uniform int colorArg2;
uniform int alphaOp;
uniform int alphaArg1;
uniform int alphaArg2;
uniform int alphaTest;
uniform int alphaFunc;
uniform float alphaRef;
uniform int lighting;
varying vec4 vColor;
varying vec2 vTexcoord;

vec4 argument(int which, vec4 diffuse, vec4 texel) {
    return which == 2 ? texel : diffuse;
}

vec4 combine(int op, vec4 a1, vec4 a2, vec4 diffuse) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    return diffuse;
}

bool passes(float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    if (alphaFunc == 1) return false;
    if (alphaFunc == 2) return a < alphaRef;
    if (alphaFunc == 3) return a == alphaRef;
    if (alphaFunc == 4) return a <= alphaRef;
    if (alphaFunc == 5) return a > alphaRef;
    if (alphaFunc == 6) return a != alphaRef;
    if (alphaFunc == 7) return a >= alphaRef;
    return true;
}

void main() {
    vec4 texel = vec4(1.0);
    if (textureMode == 1) {
        texel = texture2D(sampler, vTexcoord);
    } else if (textureMode == 2) {
        texel = vec4(texture2D(sampler, vTexcoord).rgb, 1.0);
    } else if (textureMode == 3) {
        texel = vec4(0.0, 0.0, 0.0, texture2D(sampler, vTexcoord).a);
    }
    // Lighting with no lights leaves only the vertex alpha.
    vec4 diffuse = lighting != 0 ? vec4(0.0, 0.0, 0.0, vColor.a) : vColor;
    vec3 rgb = combine(colorOp, argument(colorArg1, diffuse, texel), argument(colorArg2, diffuse, texel), diffuse).rgb;
    float a = combine(alphaOp, argument(alphaArg1, diffuse, texel), argument(alphaArg2, diffuse, texel), diffuse).a;
    if (alphaTest != 0 && !passes(a)) discard;
    gl_FragColor = vec4(rgb, a);
}
)";

// Fixed attribute locations. compileProgram binds them before linking, and drawRange feeds them,
// so both must agree.
constexpr GLuint attribPosition = 0;
constexpr GLuint attribColor = 1;
constexpr GLuint attribTexcoord = 2;
// These bindings go both to BindAttribLocation and into the program's cache key. Changing one
// changes the key, so a binary linked with other locations is not loaded.
constexpr std::pair<const char*, GLuint> attributeBindings[] = {
    {"position", attribPosition}, {"color", attribColor}, {"texcoord", attribTexcoord}};
// Raise it whenever the program comes to be linked differently in a way
// the sources and the bindings do not show.
constexpr std::uint32_t programLayoutVersion = 1;

// Row-vector convention: a x b applies a first.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // r = a·b, so a row vector v gives (v·a)·b. applyProgram relies on this to apply
                // world, then view, then projection.
                sum += a.m[row][k] * b.m[k][column];
            }
            r.m[row][column] = sum;
        }
    }
    return r;
}

// Maps a Direct3D blend factor to GL's. Any value not listed gives GL_ONE.
GLenum blendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    default:
        return GL_ONE;
    }
}

// Any blend operation not listed blends by addition.
GLenum blendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Clamp and mirror have GL counterparts. Any other address mode repeats.
GLint addressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_CLAMP:
        return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRROR:
        return GL_MIRRORED_REPEAT;
    default:
        return GL_REPEAT;
    }
}

// Only linear filtering gives GL_LINEAR. Every other filter value samples the nearest texel.
GLint filterMode(DWORD filter) { return filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

// A rectangle in Direct3D pixels with row 0 at the top. right and bottom are exclusive:
// applyScissor takes right - left as the width.
struct Box {
    LONG left, top, right, bottom;
};

// The overlap of two boxes, never of negative size. For {0,0,10,10} and {20,0,30,10} the left edge
// is 20 and the right edge is 10, raised to 20, which gives a width of 0.
Box intersect(const Box& a, const Box& b) {
    Box r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left) {
        r.right = r.left;
    }
    if (r.bottom < r.top) {
        r.bottom = r.top;
    }
    return r;
}

} // namespace

bool Device::buildProgram() {
    // Only a driver that hands binaries out can take them back.
    GLint formats = 0;
    // formats stays 0 unless both binary entry points were loaded. Then the path below is empty,
    // and nothing is loaded or kept.
    if (gl_.GetProgramBinary && gl_.ProgramBinary) {
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    }
    // glGetString can return null, for example without a current context. That gives an empty
    // string instead of a crash in std::string.
    const auto text = [](GLenum name) {
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "");
    };
    // link holds everything the program depends on: sources, layout version, driver strings and
    // build identity. programKey derives the cache key from it.
    ProgramLink link{{vertexShader, fragmentShader}, {}, programLayoutVersion,
                     {text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION)}, buildIdentity()};
    // The attributes must be in link before programKey runs, or the key would not cover them.
    for (const auto& [name, location] : attributeBindings) {
        link.attributes.emplace_back(name, location);
    }
    // A build that cannot be told from others keeps nothing.
    const std::string path = formats > 0 && !link.build.empty() ? programCachePath() : std::string();
    const std::uint64_t key = programKey(link);
    // The binary is tried first. Only when it is absent, refused or disabled is the program
    // compiled from source.
    programWasKept_ = !path.empty() && loadKeptProgram(path, key);
    if (!programWasKept_) {
        if (!compileProgram()) {
            return false;
        }
        // A freshly compiled program is written out only when caching is possible at all.
        if (!path.empty()) {
            keepProgram(path, key);
        }
    }
    // Looked up on both paths, since a loaded binary has the same uniforms as a compiled one. A
    // uniform the linker dropped gets -1, and GL ignores uniform calls on -1.
    uniforms_.transform = gl_.GetUniformLocation(program_, "transform");
    uniforms_.rowScale = gl_.GetUniformLocation(program_, "rowScale");
    uniforms_.sampler = gl_.GetUniformLocation(program_, "sampler");
    uniforms_.textureMode = gl_.GetUniformLocation(program_, "textureMode");
    uniforms_.colorOp = gl_.GetUniformLocation(program_, "colorOp");
    uniforms_.colorArg1 = gl_.GetUniformLocation(program_, "colorArg1");
    uniforms_.colorArg2 = gl_.GetUniformLocation(program_, "colorArg2");
    uniforms_.alphaOp = gl_.GetUniformLocation(program_, "alphaOp");
    uniforms_.alphaArg1 = gl_.GetUniformLocation(program_, "alphaArg1");
    uniforms_.alphaArg2 = gl_.GetUniformLocation(program_, "alphaArg2");
    uniforms_.alphaTest = gl_.GetUniformLocation(program_, "alphaTest");
    uniforms_.alphaFunc = gl_.GetUniformLocation(program_, "alphaFunc");
    uniforms_.alphaRef = gl_.GetUniformLocation(program_, "alphaRef");
    uniforms_.lighting = gl_.GetUniformLocation(program_, "lighting");
    return true;
}

bool Device::compileProgram() {
    // Returns the shader's name, or 0 after logging the compiler's message.
    auto compile = [this](GLenum kind, const char* source) -> GLuint {
        const GLuint shader = gl_.CreateShader(kind);
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint ok = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char text[1024] = {};
            // One byte less than the buffer, so the text always ends in the zero it was filled
            // with.
            gl_.GetShaderInfoLog(shader, sizeof(text) - 1, nullptr, text);
            std::fprintf(stderr, "d3d9: shader does not compile: %s\n", text);
            gl_.DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vertex = compile(GL_VERTEX_SHADER, vertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentShader);
    // Both stages must compile before a program is made.
    if (!vertex || !fragment) {
        return false;
    }
    program_ = gl_.CreateProgram();
    gl_.AttachShader(program_, vertex);
    gl_.AttachShader(program_, fragment);
    // Attribute bindings only take effect at link time, so they go before LinkProgram.
    for (const auto& [name, location] : attributeBindings) {
        gl_.BindAttribLocation(program_, location, name);
    }
    // Asked before linking, so the driver keeps a binary that keepProgram can read back.
    if (gl_.ProgramParameteri) {
        gl_.ProgramParameteri(program_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    }
    gl_.LinkProgram(program_);
    // The linked program no longer needs its shader objects. GL frees them when the program is
    // deleted.
    gl_.DeleteShader(vertex);
    gl_.DeleteShader(fragment);
    GLint ok = 0;
    gl_.GetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[1024] = {};
        gl_.GetProgramInfoLog(program_, sizeof(text) - 1, nullptr, text);
        std::fprintf(stderr, "d3d9: shaders do not link: %s\n", text);
        return false;
    }
    return true;
}

bool Device::loadKeptProgram(const std::string& path, std::uint64_t key) {
    const std::optional<ProgramBinary> kept = readProgramCache(path, key);
    if (!kept) {
        return false;
    }
    // Drains errors left by earlier calls, so the check after ProgramBinary sees only its own.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint program = gl_.CreateProgram();
    gl_.ProgramBinary(program, kept->format, kept->bytes.data(), static_cast<GLsizei>(kept->bytes.size()));
    GLint ok = 0;
    gl_.GetProgramiv(program, GL_LINK_STATUS, &ok);
    // A driver may reject a binary by raising an error or by leaving the link status false. Either
    // one sends the caller back to compiling.
    if (glGetError() != GL_NO_ERROR || !ok) {
        // Made by a driver this one no longer is: it is built anew and replaced.
        std::fprintf(stderr, "d3d9: the driver refuses the kept program binary; it is built from source\n");
        gl_.DeleteProgram(program);
        return false;
    }
    // program_ is set only on success. On refusal it is left for compileProgram to fill.
    program_ = program;
    return true;
}

void Device::keepProgram(const std::string& path, std::uint64_t key) {
    GLint length = 0;
    // The length first, then a buffer of that size for the bytes themselves.
    gl_.GetProgramiv(program_, GL_PROGRAM_BINARY_LENGTH, &length);
    // A driver with no binary to give reports 0, and nothing is written.
    if (length <= 0) {
        return;
    }
    ProgramBinary binary;
    binary.bytes.resize(static_cast<std::size_t>(length));
    GLsizei got = 0;
    GLenum format = 0;
    gl_.GetProgramBinary(program_, length, &got, &format, binary.bytes.data());
    if (got <= 0) {
        return;
    }
    // Trimmed to the bytes the driver actually wrote.
    binary.bytes.resize(static_cast<std::size_t>(got));
    binary.format = format;
    writeProgramCache(path, binary, key);
}

bool Device::bindTarget(UINT& width, UINT& height) {
    if (!makeCurrent()) {
        return false;
    }
    // GL names released on other threads are deleted here on the main thread, before drawing.
    drainReleases();
    GLuint framebuffer = backFramebuffer_;
    width = backWidth_;
    height = backHeight_;
    // Drawing into a texture changes a texture's content, so the write counter moves even if the
    // framebuffer then fails.
    if (target_ != &backBuffer_) {
        noteTextureWrite();
        Texture* texture = target_->texture();
        framebuffer = texture->framebuffer();
        width = texture->width();
        height = texture->height();
        if (!framebuffer) {
            return false;
        }
    } else {
        // Tells Present the back buffer holds something drawn since the last frame.
        backBufferDrawn_ = true;
    }
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // The viewport's lower GL row. On a 600-row window, Y = 100 with Height = 200 gives row 300.
    // On a texture target it stays 100.
    glViewport(static_cast<GLint>(viewport_.X),
               glRow(static_cast<LONG>(viewport_.Y), static_cast<LONG>(viewport_.Height), height),
               static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    return true;
}

// The GL scissor test is always on. A draw is clipped to the target, a clear also to the viewport,
// and both to the Direct3D scissor rectangle when that is enabled.
void Device::applyScissor(UINT targetWidth, UINT targetHeight, bool forClear) {
    Box box{0, 0, static_cast<LONG>(targetWidth), static_cast<LONG>(targetHeight)};
    if (forClear) {
        // A clear fills the viewport, not the whole target.
        box = intersect(box, Box{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
                                 static_cast<LONG>(viewport_.X + viewport_.Width),
                                 static_cast<LONG>(viewport_.Y + viewport_.Height)});
    }
    // The Direct3D scissor only narrows the box when its render state is on.
    if (renderStates_[D3DRS_SCISSORTESTENABLE]) {
        box = intersect(box, Box{scissor_.left, scissor_.top, scissor_.right, scissor_.bottom});
    }
    glEnable(GL_SCISSOR_TEST);
    // The box's lower edge converted to GL rows for the current target.
    glScissor(box.left, glRow(box.top, box.bottom - box.top, targetHeight), box.right - box.left,
              box.bottom - box.top);
}

// Only the colour target is cleared. The depth and stencil arguments are ignored.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float, DWORD) {
    // A rectangle count with no rectangles is refused, as Direct3D does.
    if (!onMainThread() || (count > 0 && !rects)) {
        return D3DERR_INVALIDCALL;
    }
    // While lost, needing a reset, or asked to clear no colour, the call succeeds without touching
    // GL.
    if (lostCalls_ > 0 || needsReset_ || !(flags & D3DCLEAR_TARGET)) {
        return D3D_OK;
    }
    // Held while the current target is read and bound.
    std::lock_guard<std::mutex> lock(bindingMutex_);
    UINT width = 0;
    UINT height = 0;
    if (!bindTarget(width, height)) {
        return D3DERR_INVALIDCALL;
    }
    setClearColor(color);
    // Without this, a colour mask left by other GL code would limit which channels glClear writes.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // No rectangles: the whole viewport, narrowed by any enabled scissor.
    if (count == 0) {
        applyScissor(width, height, true);
        glClear(GL_COLOR_BUFFER_BIT);
        return D3D_OK;
    }
    // Each rectangle is cleared by passing it through applyScissor as a temporary scissor. The
    // caller's scissor and enable flag are saved here and restored after the loop.
    const RECT saved = scissor_;
    const DWORD savedEnable = renderStates_[D3DRS_SCISSORTESTENABLE];
    for (DWORD i = 0; i < count; ++i) {
        Box box{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2};
        // With the scissor on, a rectangle is clipped by it first. {0,0,100,100} under scissor
        // {50,50,200,200} clears {50,50,100,100}, further limited to the viewport.
        if (savedEnable) {
            box = intersect(box, Box{saved.left, saved.top, saved.right, saved.bottom});
        }
        scissor_ = RECT{box.left, box.top, box.right, box.bottom};
        renderStates_[D3DRS_SCISSORTESTENABLE] = TRUE;
        applyScissor(width, height, true);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    scissor_ = saved;
    renderStates_[D3DRS_SCISSORTESTENABLE] = savedEnable;
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // Counted even when the call is refused.
    ++calls_.transforms;
    if (!matrix) {
        return D3DERR_INVALIDCALL;
    }
    if (state == D3DTS_VIEW) {
        view_ = *matrix;
    } else if (state == D3DTS_PROJECTION) {
        projection_ = *matrix;
    } else if (state == D3DTS_WORLD) {
        world_ = *matrix;
    } else {
        // Only world, view and projection are kept. Any other transform is refused.
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    ++calls_.viewports;
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    UINT width = backWidth_;
    UINT height = backHeight_;
    // The size of the current render target, against which the viewport is checked.
    if (target_ != &backBuffer_) {
        width = target_->texture()->width();
        height = target_->texture()->height();
    }
    // The real device refuses a viewport that leaves its target.
    const std::uint64_t right = static_cast<std::uint64_t>(viewport->X) + viewport->Width;
    const std::uint64_t bottom = static_cast<std::uint64_t>(viewport->Y) + viewport->Height;
    if (right > width || bottom > height) {
        return D3DERR_INVALIDCALL;
    }
    // Takes effect at the next bindTarget.
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    ++calls_.renderStates;
    // renderStates_ has 256 entries. Larger state numbers are refused instead of indexing past it.
    if (static_cast<std::size_t>(state) >= renderStates_.size()) {
        return D3DERR_INVALIDCALL;
    }
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    ++calls_.textures;
    // Only stage 0 is drawn with. Other stages are accepted and ignored.
    if (stage != 0) {
        return D3D_OK;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    // Assumes the texture came from this layer's CreateTexture. A null texture converts to null,
    // and the draw then goes untextured.
    texture_ = static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    ++calls_.stageStates;
    // The type is checked against the array for every stage, but only stage 0's value is stored.
    if (static_cast<std::size_t>(type) >= stageStates_.size()) {
        return D3DERR_INVALIDCALL;
    }
    if (stage == 0) {
        stageStates_[type] = value;
    }
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    ++calls_.samplerStates;
    if (static_cast<std::size_t>(type) >= samplerStates_.size()) {
        return D3DERR_INVALIDCALL;
    }
    // Only sampler 0 is stored, the one applyProgram reads.
    if (sampler == 0) {
        samplerStates_[type] = value;
    }
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    ++calls_.scissors;
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    // Stored whatever the enable state. applyScissor uses it only while D3DRS_SCISSORTESTENABLE is
    // set.
    scissor_ = *rect;
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    ++calls_.streams;
    // Not checked here. checkDraw refuses a format without positions.
    fvf_ = fvf;
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* streamData, UINT offsetInBytes,
                                UINT stride) {
    ++calls_.streams;
    // Only stream 0 exists.
    if (streamNumber != 0) {
        return D3DERR_INVALIDCALL;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    stream_ = static_cast<VertexBuffer*>(streamData);
    streamOffset_ = offsetInBytes;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* indexData) {
    ++calls_.streams;
    std::lock_guard<std::mutex> lock(bindingMutex_);
    // A null index buffer is accepted here, and checkDraw refuses to draw with it.
    indices_ = static_cast<IndexBuffer*>(indexData);
    return D3D_OK;
}

bool Device::checkDraw(INT baseVertexIndex, UINT startIndex, UINT primitiveCount, DrawRange& range) const {
    if (!stream_ || !indices_ || !(fvf_ & D3DFVF_XYZ)) {
        return false;
    }
    // The layout is 3 floats of position, then 4 colour bytes if DIFFUSE, then 2 floats of
    // texcoord if TEX1. XYZ|DIFFUSE|TEX1 gives offsets 12 and 16 and size 24. XYZ|TEX1 gives 12
    // and 12 and size 20. Other FVF bits add nothing to this layout.
    range.colorOffset = 12;
    range.texcoordOffset = range.colorOffset + ((fvf_ & D3DFVF_DIFFUSE) ? 4 : 0);
    range.vertexSize = range.texcoordOffset + ((fvf_ & D3DFVF_TEX1) ? 8 : 0);
    if (streamStride_ < range.vertexSize) {
        return false;
    }

    // Every index must stay inside the buffers: a draw never reads past them.
    const Buffer& indexBuffer = indices_->buffer();
    // 64 bits so that primitiveCount * 3 cannot overflow.
    range.indexCount = static_cast<std::uint64_t>(primitiveCount) * 3;
    // Indices are 16-bit, so a 600-byte buffer holds 300. startIndex 294 with 2 triangles ends at
    // 300 and passes; with 3 triangles it reaches 303 and is refused.
    if (startIndex + range.indexCount > indexBuffer.length() / 2) {
        return false;
    }
    range.indices = reinterpret_cast<const std::uint16_t*>(indexBuffer.data()) + startIndex;
    // The lowest and highest index read, for DrawRangeElements and for the vertex bound below.
    range.lowest = 0xFFFF;
    range.highest = 0;
    for (std::uint64_t i = 0; i < range.indexCount; ++i) {
        range.lowest = std::min(range.lowest, range.indices[i]);
        range.highest = std::max(range.highest, range.indices[i]);
    }
    const Buffer& vertexBuffer = stream_->buffer();
    // One past the last byte of the highest vertex read. With offset 0, base 10, highest 5 and
    // stride 24, that is 15 * 24 + 24 = 384, which must not exceed the buffer's length.
    const std::uint64_t end = streamOffset_ +
                              (static_cast<std::uint64_t>(baseVertexIndex) + range.highest) * streamStride_ +
                              range.vertexSize;
    if (end > vertexBuffer.length()) {
        return false;
    }
    // Points at the base vertex, so the indices count from it. The caller has already refused a
    // negative base.
    range.vertices = vertexBuffer.data() + streamOffset_ + static_cast<std::size_t>(baseVertexIndex) * streamStride_;
    return true;
}

void Device::applyBlendAndCull() {
    if (renderStates_[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(blendFactor(renderStates_[D3DRS_SRCBLEND]), blendFactor(renderStates_[D3DRS_DESTBLEND]));
        gl_.BlendEquation(blendEquation(renderStates_[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD cull = renderStates_[D3DRS_CULLMODE];
    // D3DCULL_NONE and any other value draw both windings.
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        // With the mirrored y of a texture target a triangle that turns
        // clockwise on screen turns counter-clockwise for GL; in the window
        // it turns as on screen.
        glEnable(GL_CULL_FACE);
        glFrontFace(targetIsWindow() ? GL_CW : GL_CCW);
        // Front faces are those that turn clockwise on screen, so culling counter-clockwise
        // triangles culls back faces and culling clockwise ones culls front faces.
        glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Depth and stencil are never used, so every draw turns them off.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool Device::applyProgram() {
    gl_.UseProgram(program_);
    // World first, then view, then projection, for row vectors.
    D3DMATRIX transform = multiply(multiply(world_, view_), projection_);
    // Negating column 1 negates each transformed y, cancelling the vertex stage's mirror.
    if (targetIsWindow()) {
        // Undoes the vertex stage's mirror: the window's rows run bottom-up.
        for (auto& row : transform.m) {
            row[1] = -row[1];
        }
    }
    gl_.UniformMatrix4fv(uniforms_.transform, 1, GL_FALSE, &transform.m[0][0]);
    int textureMode = 0;
    float rowScale = 1.0f;
    gl_.ActiveTexture(GL_TEXTURE0);
    if (texture_) {
        const GLint wrapV = addressMode(samplerStates_[D3DSAMP_ADDRESSV]);
        // Only a clamped read sees the unstored rows as the zeros they are;
        // a repeating one needs them all.
        if (!texture_->bind() || (wrapV != GL_CLAMP_TO_EDGE && !texture_->storeRows(texture_->height()))) {
            return false;
        }
        // Scales v so that 1.0 reaches the last stored row, not the texture's full height.
        rowScale = static_cast<float>(texture_->height()) / static_cast<float>(texture_->storedRows());
        // Mode 3 (A8) samples alpha only, over black. Mode 2 (X8R8G8B8) forces alpha to 1. Mode 1
        // takes the texel whole. Mode 0, with no texture, gives a white texel.
        textureMode = texture_->format() == D3DFMT_A8 ? 3 : (texture_->format() == D3DFMT_X8R8G8B8 ? 2 : 1);
        texture_->setSampling(filterMode(samplerStates_[D3DSAMP_MINFILTER]),
                              filterMode(samplerStates_[D3DSAMP_MAGFILTER]),
                              addressMode(samplerStates_[D3DSAMP_ADDRESSU]), wrapV);
    } else {
        // With no texture, nothing stays bound, and mode 0 never samples.
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl_.Uniform1f(uniforms_.rowScale, rowScale);
    gl_.Uniform1i(uniforms_.sampler, 0);
    gl_.Uniform1i(uniforms_.textureMode, textureMode);
    // Direct3D's values pass through unchanged. The shader knows ops 2 to 4 and argument 2, the
    // texture; any other op yields the diffuse colour.
    gl_.Uniform1i(uniforms_.colorOp, static_cast<GLint>(stageStates_[D3DTSS_COLOROP]));
    gl_.Uniform1i(uniforms_.colorArg1, static_cast<GLint>(stageStates_[D3DTSS_COLORARG1]));
    gl_.Uniform1i(uniforms_.colorArg2, static_cast<GLint>(stageStates_[D3DTSS_COLORARG2]));
    gl_.Uniform1i(uniforms_.alphaOp, static_cast<GLint>(stageStates_[D3DTSS_ALPHAOP]));
    gl_.Uniform1i(uniforms_.alphaArg1, static_cast<GLint>(stageStates_[D3DTSS_ALPHAARG1]));
    gl_.Uniform1i(uniforms_.alphaArg2, static_cast<GLint>(stageStates_[D3DTSS_ALPHAARG2]));
    gl_.Uniform1i(uniforms_.alphaTest, renderStates_[D3DRS_ALPHATESTENABLE] ? 1 : 0);
    // Direct3D comparison values 1 to 7 are handled by the shader. Any other value passes every
    // fragment.
    gl_.Uniform1i(uniforms_.alphaFunc, static_cast<GLint>(renderStates_[D3DRS_ALPHAFUNC]));
    // Only the low byte counts. The shader rounds alpha to 0..255 before comparing, so alpha 0.5
    // becomes 128 and passes GREATEREQUAL against 128.
    gl_.Uniform1f(uniforms_.alphaRef, static_cast<float>(renderStates_[D3DRS_ALPHAREF] & 0xFF));
    // Lighting is on with no lights, so only the vertex alpha survives in the shader.
    gl_.Uniform1i(uniforms_.lighting, renderStates_[D3DRS_LIGHTING] ? 1 : 0);
    return true;
}

void Device::drawRange(const DrawRange& range) {
    const std::uint8_t* base = range.vertices;
    const auto stride = static_cast<GLsizei>(streamStride_);
    gl_.EnableVertexAttribArray(attribPosition);
    gl_.VertexAttribPointer(attribPosition, 3, GL_FLOAT, GL_FALSE, stride, base);
    if (fvf_ & D3DFVF_DIFFUSE) {
        gl_.EnableVertexAttribArray(attribColor);
        // Four normalised bytes, reordered by the vertex stage from B, G, R, A.
        gl_.VertexAttribPointer(attribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + range.colorOffset);
    } else {
        gl_.DisableVertexAttribArray(attribColor);
        // Without vertex colours the diffuse colour is opaque white, so modulating keeps the texel
        // as it is.
        gl_.VertexAttrib4f(attribColor, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (fvf_ & D3DFVF_TEX1) {
        gl_.EnableVertexAttribArray(attribTexcoord);
        gl_.VertexAttribPointer(attribTexcoord, 2, GL_FLOAT, GL_FALSE, stride, base + range.texcoordOffset);
    } else {
        gl_.DisableVertexAttribArray(attribTexcoord);
        // Without texcoords every vertex samples texel (0, 0).
        gl_.VertexAttrib4f(attribTexcoord, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Indices and vertices are passed as client memory pointers into the buffers checkDraw has
    // bounded.
    gl_.DrawRangeElements(GL_TRIANGLES, range.lowest, range.highest, static_cast<GLsizei>(range.indexCount),
                          GL_UNSIGNED_SHORT, range.indices);
    // Disabled after each draw so that no enabled array keeps pointing into this buffer's memory.
    gl_.DisableVertexAttribArray(attribPosition);
    gl_.DisableVertexAttribArray(attribColor);
    gl_.DisableVertexAttribArray(attribTexcoord);
}

// minVertexIndex and numVertices are ignored. The vertex range comes from the indices themselves.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                     UINT primitiveCount) {
    // Only triangle lists are drawn. A negative base vertex is refused before any bound is
    // computed.
    if (!onMainThread() || type != D3DPT_TRIANGLELIST || baseVertexIndex < 0) {
        return D3DERR_INVALIDCALL;
    }
    ++calls_.draws;
    // While lost or awaiting reset, draws succeed without drawing. Zero primitives draw nothing.
    if (lostCalls_ > 0 || needsReset_ || primitiveCount == 0) {
        return D3D_OK;
    }
    std::lock_guard<std::mutex> lock(bindingMutex_);
    DrawRange range;
    // Checked before any GL state changes, so a refused draw leaves the target and state
    // untouched.
    if (!checkDraw(baseVertexIndex, startIndex, primitiveCount, range)) {
        return D3DERR_INVALIDCALL;
    }
    UINT width = 0;
    UINT height = 0;
    if (!bindTarget(width, height)) {
        return D3DERR_INVALIDCALL;
    }
    // The scissor, blend and cull state and the program are set for every draw, since GL state is
    // not tracked between calls.
    applyScissor(width, height, false);
    applyBlendAndCull();
    // A texture GL has no room for is not drawn as something else.
    if (!applyProgram()) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    drawRange(range);
    return D3D_OK;
}

} // namespace d3d9gl
