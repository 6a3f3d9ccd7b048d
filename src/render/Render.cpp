/*
 * Keeps the one process-wide renderer pointer, which setInstance replaces and instance returns, or
 * null before any is set. It also turns flush reasons into names for figures, fits a box to what
 * one texture may hold, and builds the top-left projection.
 */
#include "render/Render.h"

#include <algorithm>

namespace vorn {

namespace {
Render* current = nullptr;
} // namespace

Render* Render::instance() { return current; }

void Render::setInstance(Render* render) { current = render; }

const char* flushReasonName(FlushReason reason) {
    switch (reason) {
    case FlushReason::Texture:
        return "texture";
    case FlushReason::TextureWrap:
        return "wrap";
    case FlushReason::Clip:
        return "clip";
    case FlushReason::BatchFull:
        return "full";
    case FlushReason::Clear:
        return "clear";
    case FlushReason::RenderTarget:
        return "target";
    case FlushReason::FrameEnd:
        return "frame";
    case FlushReason::Requested:
        return "requested";
    }
    return "unknown";
}

glm::ivec2 Render::texturePixels(const glm::vec2& size) const {
    const int largest = std::max(maxTextureSize(), 1);
    const auto side = [largest](float units) {
        // The negated test sends NaN to 0, along with zero and negative sides.
        if (!(units > 0.0f)) return 0;
        return units >= static_cast<float>(largest) ? largest : static_cast<int>(units);
    };
    glm::ivec2 pixels(side(size.x), side(size.y));
    // Example with a 16384 side limit: 8000 x 4000 is 32,000,000 pixels, more than 4096 x 4096 =
    // 16,777,216, so the height becomes 16777216 / 8000 = 2097 and the width stays 8000.
    if (pixels.x > 0 && static_cast<std::int64_t>(pixels.x) * pixels.y > maxTexturePixels) {
        pixels.y = static_cast<int>(maxTexturePixels / pixels.x);
    }
    return pixels;
}

glm::mat4 topLeftOrtho(float width, float height) {
    glm::mat4 m(0.0f);
    m[0][0] = width != 0.0f ? 2.0f / width : 0.0f;
    m[1][1] = height != 0.0f ? -2.0f / height : 0.0f;
    m[2][2] = -1.0f;
    m[3][0] = -1.0f;
    m[3][1] = 1.0f;
    m[3][3] = 1.0f;
    return m;
}

} // namespace vorn
