/*
 * Holds a colour as four float channels meant to lie between 0 and 1, built from a packed ARGB
 * word or from hex text as RRGGBB or RRGGBBAA. Interpolation and multiplication produce new
 * colours, and toARGB() packs the channels back into bytes, saturating any channel that falls
 * outside the range.
 */
#include "core/Color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorn {

namespace {

// Characters that are not hex digits count as 0; for example, "C8" gives (12*16 + 8) / 255 =
// 200/255, about 0.784.
float hexPair(const char* text) {
    return static_cast<float>(Color::hexDigit(text[0]) * 16 + Color::hexDigit(text[1])) / 255.0f;
}

// Saturating rather than wrapping: an eased colour that overshoots 1 by a
// hair must stay bright, not wrap round to black.
std::uint32_t channelByte(float channel) {
    if (!(channel > 0.0f)) return 0; // NaN too
    if (channel >= 1.0f) return 255;
    return static_cast<std::uint32_t>(channel * 255.0f);
}

} // namespace

// For example, 0x80FF0000 gives a = 128/255, about 0.502, with r = 1 and g = b = 0.
Color::Color(std::uint32_t argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f), g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f), a(static_cast<float>((argb >> 24) & 0xFF) / 255.0f) {}

Color::Color(const char* hex) {
    if (hex == nullptr) {
        r = g = b = a = 0.0f;
        return;
    }
    const size_t length = std::strlen(hex);
    // Text of five characters or fewer changes no channel; seven characters read as RRGGBB with
    // alpha 1, and eight or more take alpha from the fourth pair.
    if (length <= 5) return;
    r = hexPair(hex);
    g = hexPair(hex + 2);
    b = hexPair(hex + 4);
    a = length >= 8 ? hexPair(hex + 6) : 1.0f;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the published constructor takes its text by value
Color::Color(std::string hex) : Color(hex.c_str()) {}

int Color::hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// t is not clamped: 0.5 gives the midpoint, and values outside 0..1 extrapolate past either end.
Color Color::lerp(const Color& from, const Color& to, float t) {
    return Color(from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b),
                 from.a + t * (to.a - from.a));
}

Color Color::operator*(const Color& other) const {
    // Products of channels already in 0..1 stay in range, so the clamp only matters for channels
    // outside it.
    auto clamp01 = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return Color(clamp01(r * other.r), clamp01(g * other.g), clamp01(b * other.b), clamp01(a * other.a));
}

std::uint32_t Color::toARGB() const {
    // Bytes are truncated rather than rounded, so a channel of 0.5 packs as 127 (127.5 cut down).
    return channelByte(a) << 24 | channelByte(r) << 16 | channelByte(g) << 8 | channelByte(b);
}

} // namespace vorn
