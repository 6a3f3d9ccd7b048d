/*
 * Checks a TrueType font's bytes before stb_truetype reads them, and returns a message naming the
 * first problem found, or an empty string when every check passes. trueTypeFault wraps the bytes
 * in a big-endian reader, and Checker::run walks them in a fixed order: header, table directory,
 * required tables, then metrics, glyphs, character map, kern and GPOS. checkMetrics sets the
 * location format and glyph count that every later check depends on. checkGlyphs fills per-glyph
 * parts, point counts and extents. countPoints then rules out cycles before placeParts recurses
 * through the parts. Each stage runs only if the ones before it found nothing.
 */
#include "render/fonts/TrueTypeCheck.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorn {

namespace {

// A composite glyph's parts are drawn by recursion, each adding its points.
constexpr int kMaxComponentDepth = 32;
// Cap on the points one glyph may add once all its composite parts are expanded; countPoints
// compares both a glyph's own total and its caller's running total with it.
constexpr std::uint64_t kMaxGlyphPoints = 1u << 17;

// The reach of a glyph's points: stb_truetype keeps each coordinate in 16
// bits, and a composite glyph's are its parts' placed by float arithmetic,
// which must land in that range.
struct Extent {
    // All four bounds start at zero, so every extent includes the origin, matching the control
    // point stb_truetype adds there.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

    void add(double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

// A part of a composite glyph: its glyph and how it is placed, as
// stb_truetype reads them.
struct Part {
    std::uint32_t glyph = 0;
    // Laid out as a, b, c, d, e, f: x maps to a x + c y + e, and y to b x + d y + f. The default
    // is identity with no offset.
    float matrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
};

// A directory entry's offset and length in the file; a default Table, as find returns for an
// absent tag, has present false and zero offset and length.
struct Table {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;
};

// Reads big-endian numbers from bytes it does not own, with no bounds checks: callers must prove a
// range lies in the file or a table first.
class Font {
public:
    Font(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}

    std::uint32_t u8(std::uint64_t at) const { return data_[at]; }
    // High byte first: bytes 0x01 0x02 give 258.
    std::uint32_t u16(std::uint64_t at) const { return static_cast<std::uint32_t>(data_[at] << 8 | data_[at + 1]); }
    // Reinterprets the 16 bits as signed, so 0xFFFF gives -1.
    std::int32_t s16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const { return u16(at) << 16 | u16(at + 2); }
    std::uint32_t size() const { return size_; }

    // The first directory entry with the tag, as stb_truetype finds it.
    Table find(const char* tag) const {
        // Table count at byte 4; 16-byte entries start at byte 12, with the tag in bytes 0 to 3,
        // the offset at 8 and the length at 12. run checks that the directory fits in the file
        // before any find.
        const std::uint32_t tables = u16(4);
        for (std::uint32_t i = 0; i < tables; ++i) {
            const std::uint32_t entry = 12 + 16 * i;
            // A duplicate tag later in the directory is never seen.
            if (std::equal(tag, tag + 4, data_ + entry)) return {u32(entry + 8), u32(entry + 12), true};
        }
        return {};
    }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
};

// Whether [at, at + length) lies in the table.
bool inside(const Table& t, std::uint64_t at, std::uint64_t length) {
    // Summed in 64 bits so that no offset plus length can wrap. With offset 100 and length 20, a
    // 10-byte read at 110 fits (120 <= 120) and an 11-byte one does not.
    return at >= t.offset && at + length <= static_cast<std::uint64_t>(t.offset) + t.length;
}

// Holds the state the checks pass along: checkMetrics must run before checkGlyphs and
// checkCharacterMap, and checkGlyphs fills the per-glyph vectors that countPoints and placeParts
// then rewrite.
class Checker {
public:
    Checker(const Font& font) : f_(font) {}

    std::string run() {
        // Twelve bytes hold the version tag and the table count.
        if (f_.size() < 12) return "shorter than a table directory";
        const std::uint32_t tag = f_.u32(0);
        if (tag != 0x00010000 && tag != 0x74727565 /* true */ && tag != 0x4F54544F /* OTTO */) {
            return "not a TrueType font";
        }
        const std::uint32_t tables = f_.u16(4);
        // Three tables need 12 + 48 = 60 bytes; the product is taken in 64 bits.
        if (12 + static_cast<std::uint64_t>(tables) * 16 > f_.size()) return "a table directory cut short";
        for (std::uint32_t i = 0; i < tables; ++i) {
            const std::uint32_t entry = 12 + 16 * i;
            // Once every table lies in the file, a range shown to be inside a table is also inside
            // the file.
            if (static_cast<std::uint64_t>(f_.u32(entry + 8)) + f_.u32(entry + 12) > f_.size()) {
                return "a table past the end of the file";
            }
        }
        for (const char* name : {"cmap", "head", "hhea", "hmtx", "maxp", "loca"}) {
            if (!f_.find(name).present) return std::string("no ") + name + " table";
        }
        // glyf is checked apart from the others so that a font without TrueType outlines gets its
        // own message.
        if (!f_.find("glyf").present) return "no TrueType outlines (glyf table)";
        // Each check runs only while no earlier one has found a problem, which keeps locFormat_
        // and glyphs_ set before anything reads them.
        std::string fault = checkMetrics();
        if (fault.empty()) fault = checkGlyphs();
        if (fault.empty()) fault = checkCharacterMap();
        if (fault.empty()) fault = checkKern();
        if (fault.empty()) fault = checkPairPositioning();
        return fault;
    }

private:
    std::string checkMetrics() {
        const Table head = f_.find("head");
        if (head.length < 54) return "a head table cut short";
        // 0 means 16-bit entries holding half the offset, 1 means 32-bit offsets (see glyphRange).
        locFormat_ = f_.u16(head.offset + 50);
        if (locFormat_ > 1) return "an unknown glyph location format";
        const Table maxp = f_.find("maxp");
        if (maxp.length < 6) return "a maxp table cut short";
        glyphs_ = f_.u16(maxp.offset + 4);
        if (glyphs_ == 0) return "no glyphs";
        const Table hhea = f_.find("hhea");
        if (hhea.length < 36) return "an hhea table cut short";
        // The scale for a pixel height divides by this; glyph boxes turn
        // inside out below zero.
        if (f_.s16(hhea.offset + 4) - f_.s16(hhea.offset + 6) <= 0) return "no height between ascent and descent";
        const std::uint32_t metrics = f_.u16(hhea.offset + 34);
        if (metrics == 0) return "no horizontal metrics";
        // Each full metrics entry takes 4 bytes and each remaining glyph 2: 10 glyphs with 3 full
        // entries need 12 + 14 = 26 bytes. With more entries than glyphs, only 4 bytes per entry
        // are required.
        const std::uint64_t needed = 4ull * metrics + (glyphs_ > metrics ? 2ull * (glyphs_ - metrics) : 0);
        if (f_.find("hmtx").length < needed) return "an hmtx table shorter than its glyphs need";
        return {};
    }

    // The bytes of glyph g in glyf; an empty range for a glyph without
    // outline.
    std::string glyphRange(std::uint32_t g, std::uint64_t& begin, std::uint64_t& end) const {
        const Table loca = f_.find("loca");
        const Table glyf = f_.find("glyf");
        const std::uint64_t width = locFormat_ == 0 ? 2 : 4;
        // Glyph g needs entries g and g + 1. In format 0, glyph 4 needs (4 + 2) * 2 = 12 bytes.
        if ((static_cast<std::uint64_t>(g) + 2) * width > loca.length) return "a loca table shorter than its glyphs";
        const std::uint64_t at = loca.offset + g * width;
        // Format 0 entries are doubled to give byte offsets, which are relative to the start of
        // glyf.
        const std::uint64_t a = locFormat_ == 0 ? 2ull * f_.u16(at) : f_.u32(at);
        const std::uint64_t b = locFormat_ == 0 ? 2ull * f_.u16(at + width) : f_.u32(at + width);
        // Since a <= b <= glyf.length, the range lies inside glyf; a == b is a glyph with no
        // outline.
        if (a > b || b > glyf.length) return "glyph locations out of order or past the glyf table";
        begin = glyf.offset + a;
        end = glyf.offset + b;
        return {};
    }

    std::string checkGlyphs() {
        // Indexed by glyph. parts_ stays empty for simple and empty glyphs.
        parts_.assign(glyphs_, {});
        points_.assign(glyphs_, 0);
        extents_.assign(glyphs_, {});
        for (std::uint32_t g = 0; g < glyphs_; ++g) {
            std::uint64_t begin = 0, end = 0;
            std::string fault = glyphRange(g, begin, end);
            // An empty range skips checkGlyph, leaving zero points, no parts and an extent at the
            // origin.
            if (fault.empty() && begin < end) fault = checkGlyph(g, begin, end);
            if (!fault.empty()) return fault + " (glyph " + std::to_string(g) + ")";
        }
        // Composite glyphs: no part may contain its own glyph, and the
        // points drawn stay bounded however parts are shared.
        std::vector<int> state(glyphs_, 0);
        for (std::uint32_t g = 0; g < glyphs_; ++g) {
            std::uint64_t total = 0;
            if (!countPoints(g, 0, state, total)) return "composite glyphs that contain themselves or grow without bound";
        }
        // placeParts reuses the vector with 0 meaning unvisited and 1 visited.
        std::fill(state.begin(), state.end(), 0);
        for (std::uint32_t g = 0; g < glyphs_; ++g) {
            if (!placeParts(g, state)) return "glyph parts placed beyond the coordinates' range (glyph " + std::to_string(g) + ")";
        }
        return {};
    }

    std::string checkGlyph(std::uint32_t g, std::uint64_t begin, std::uint64_t end) {
        // Ten header bytes: contour count, then xMin, yMin, xMax, yMax, each signed 16-bit.
        if (end - begin < 10) return "a glyph header cut short";
        const std::int32_t contours = f_.s16(begin);
        if (f_.s16(begin + 2) > f_.s16(begin + 6) || f_.s16(begin + 4) > f_.s16(begin + 8)) {
            return "a glyph box turned inside out";
        }
        // A positive count is a simple glyph, a negative one composite; zero contours add no
        // points and no parts.
        if (contours > 0) return checkSimpleGlyph(g, begin, end, static_cast<std::uint32_t>(contours));
        if (contours < 0) return checkCompositeGlyph(g, begin, end);
        return {};
    }

    std::string checkSimpleGlyph(std::uint32_t g, std::uint64_t begin, std::uint64_t end, std::uint32_t contours) {
        std::uint64_t at = begin + 10;
        // The contour end indices plus the 2-byte instruction length after them.
        if (at + 2ull * contours + 2 > end) return "contour ends cut short";
        std::int64_t previous = -1;
        std::uint32_t singlePointStart = 0;
        bool lastIsSinglePoint = false;
        for (std::uint32_t c = 0; c < contours; ++c) {
            const std::int64_t last = f_.u16(at + 2ull * c);
            // Ends must rise strictly, so the first is at least 0 and the last gives the point
            // count.
            if (last <= previous) return "contour ends out of order";
            // The last contour is a single point when its end is just one past the previous end.
            // With ends 3 and 4, contour two is point 4 alone, and singlePointStart is 4.
            lastIsSinglePoint = last == previous + 1;
            singlePointStart = static_cast<std::uint32_t>(last);
            previous = last;
        }
        const std::uint64_t points = static_cast<std::uint64_t>(previous) + 1;
        at += 2ull * contours;
        const std::uint64_t instructions = f_.u16(at);
        // Skips the instruction bytes, whose length comes from the 2 bytes just read.
        at += 2 + instructions;
        if (at > end) return "instructions past the glyph's end";
        // Flags, with their repeats, then the x and y coordinates they size.
        std::vector<std::uint8_t> flags;
        flags.reserve(points);
        while (flags.size() < points) {
            if (at >= end) return "point flags past the glyph's end";
            const std::uint8_t flag = static_cast<std::uint8_t>(f_.u8(at++));
            std::uint64_t repeat = 0;
            // Bit 8 makes the next byte a repeat count: a flag with count 3 stands for four
            // points. Repeats are cut off at the point count.
            if (flag & 8) {
                if (at >= end) return "point flags past the glyph's end";
                repeat = f_.u8(at++);
            }
            for (std::uint64_t r = 0; r <= repeat && flags.size() < points; ++r) flags.push_back(flag);
        }
        std::uint64_t coordinates = 0;
        for (const std::uint8_t flag : flags) {
            // Per axis: a short bit means one byte; otherwise the same bit means no bytes;
            // otherwise two bytes. x uses bits 2 and 16, y bits 4 and 32.
            coordinates += (flag & 2) ? 1 : (flag & 16) ? 0 : 2;
            coordinates += (flag & 4) ? 1 : (flag & 32) ? 0 : 2;
        }
        // After this check, the coordinate reads in axis need no bounds checks of their own.
        if (at + coordinates > end) return "point coordinates past the glyph's end";
        // A last contour of one point off the curve makes stb_truetype read
        // the point after it.
        if (lastIsSinglePoint && (flags[singlePointStart] & 1) == 0) return "a last contour of one control point";
        // Counts two more per contour than the points themselves; countPoints works with these
        // numbers.
        points_[g] = points + 2ull * contours;
        // The points' reach, summed as stb_truetype sums them, in 16 bits.
        // Lines and moves carry a control point at the origin.
        const auto axis = [&](std::uint8_t shortBit, std::uint8_t sameBit) {
            std::vector<std::int16_t> values(flags.size());
            std::int16_t value = 0;
            for (std::size_t i = 0; i < flags.size(); ++i) {
                const std::uint8_t flag = flags[i];
                if (flag & shortBit) {
                    const std::int32_t d = static_cast<std::int32_t>(f_.u8(at++));
                    value = static_cast<std::int16_t>(value + ((flag & sameBit) ? d : -d));
                } else if (!(flag & sameBit)) {
                    value = static_cast<std::int16_t>(value + f_.s16(at));
                    at += 2;
                }
                values[i] = value;
            }
            return values;
        };
        const std::vector<std::int16_t> xs = axis(2, 16);
        const std::vector<std::int16_t> ys = axis(4, 32);
        // Starting from the origin, so the origin is always part of the reach.
        for (std::size_t i = 0; i < flags.size(); ++i) extents_[g].add(xs[i], ys[i]);
        return {};
    }

    std::string checkCompositeGlyph(std::uint32_t g, std::uint64_t begin, std::uint64_t end) {
        std::uint64_t at = begin + 10;
        // Each part: 2 bytes of flags, 2 of glyph index, arguments, then optional scale; bit 0x20
        // says another part follows.
        for (bool more = true; more;) {
            if (at + 4 > end) return "a glyph part cut short";
            const std::uint32_t flags = f_.u16(at);
            const std::uint32_t part = f_.u16(at + 2);
            at += 4;
            // Parts placed by matching points are not supported by
            // stb_truetype.
            if ((flags & 2) == 0) return "a glyph part placed by points";
            const std::uint64_t placed = at;
            // Bit 1 makes the two arguments 16-bit words instead of bytes.
            at += (flags & 1) ? 4 : 2;
            // Scale fields of 2, 4 or 8 bytes, chosen in the same bit order readPlacement uses.
            at += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (at > end) return "a glyph part cut short";
            // stb_truetype reads the index as a signed number.
            if (part >= glyphs_ || part >= 0x8000) return "a glyph part that is no glyph";
            // placed points at the arguments, just past the flags and index.
            parts_[g].push_back(readPlacement(part, flags, placed));
            more = (flags & 0x20) != 0;
        }
        return {};
    }

    // The offsets and the matrix of a part, as stb_truetype reads them.
    Part readPlacement(std::uint32_t glyph, std::uint32_t flags, std::uint64_t at) const {
        Part part;
        part.glyph = glyph;
        float* m = part.matrix;
        if (flags & 1) {
            // Signed 16-bit offsets when bit 1 is set, signed bytes otherwise.
            m[4] = static_cast<float>(f_.s16(at));
            m[5] = static_cast<float>(f_.s16(at + 2));
            at += 4;
        } else {
            m[4] = static_cast<float>(static_cast<std::int8_t>(f_.u8(at)));
            m[5] = static_cast<float>(static_cast<std::int8_t>(f_.u8(at + 1)));
            at += 2;
        }
        // 2.14 fixed point: 0x4000 gives 1.0 and 0xC000 gives -1.0.
        const auto f2dot14 = [&](std::uint64_t where) { return static_cast<float>(f_.s16(where)) / 16384.0f; };
        // Bit 8 is one uniform scale, 0x40 separate x and y scales, 0x80 a full 2x2 matrix;
        // without any of them the identity stays.
        if (flags & 8) {
            m[0] = m[3] = f2dot14(at);
        } else if (flags & 0x40) {
            m[0] = f2dot14(at);
            m[3] = f2dot14(at + 2);
        } else if (flags & 0x80) {
            m[0] = f2dot14(at);
            m[1] = f2dot14(at + 2);
            m[2] = f2dot14(at + 4);
            m[3] = f2dot14(at + 6);
        }
        return part;
    }

    // A composite glyph's reach from its parts', each placed as
    // stb_truetype places every point: x by m (a x + c y + e), y by
    // n (b x + d y + f), m and n the lengths of the matrix's columns, and the
    // result cut to 16 bits. False when a placed point would not fit them.
    // Parts are known to be free of cycles by now.
    bool placeParts(std::uint32_t g, std::vector<int>& state) {
        // A visited glyph's extent is already final, because the parts have no cycles.
        if (state[g] != 0) return true;
        state[g] = 1;
        // Simple and empty glyphs keep the extent checkSimpleGlyph gave them.
        if (parts_[g].empty()) return true;
        Extent whole;
        for (const Part& part : parts_[g]) {
            if (!placeParts(part.glyph, state)) return false;
            const Extent& e = extents_[part.glyph];
            const float* m = part.matrix;
            // A uniform scale of 2 gives mx = ny = 2, so x = 100 with offset 10 lands at 2 * (200
            // + 10) = 420.
            const double mx = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1]);
            const double ny = std::sqrt(double(m[2]) * m[2] + double(m[3]) * m[3]);
            // The map is affine, so the extremes of the placed box lie at the corners of the
            // part's box.
            for (const double x : {e.x0, e.x1}) {
                for (const double y : {e.y0, e.y1}) {
                    const double px = mx * (m[0] * x + m[2] * y + m[4]);
                    const double py = ny * (m[1] * x + m[3] * y + m[5]);
                    // Written negated so that a NaN also fails.
                    if (!(px >= -32768.0 && px < 32768.0 && py >= -32768.0 && py < 32768.0)) return false;
                    // Truncated toward zero, as a float converted to an integer is.
                    whole.add(std::trunc(px), std::trunc(py));
                }
            }
        }
        // whole also starts at the origin.
        extents_[g] = whole;
        return true;
    }

    // Depth-first and post-order. When a glyph finishes, points_[g] holds its total including
    // every part, so a shared part adds its cached total instead of being walked again.
    bool countPoints(std::uint32_t g, int depth, std::vector<int>& state, std::uint64_t& total) {
        if (state[g] == 2) {
            total += points_[g];
            return total <= kMaxGlyphPoints;
        }
        // State 1 means the glyph is already on the current path, which is a cycle; nesting deeper
        // than kMaxComponentDepth also fails.
        if (state[g] == 1 || depth > kMaxComponentDepth) return false;
        state[g] = 1;
        std::uint64_t own = points_[g];
        for (const Part& part : parts_[g]) {
            // Adds into own by reference: a composite with part A (10 points) used twice counts 10
            // + 10 = 20.
            if (!countPoints(part.glyph, depth + 1, state, own)) return false;
        }
        points_[g] = own;
        state[g] = 2;
        total += own;
        // Checks both the glyph's own total and the caller's running sum.
        return own <= kMaxGlyphPoints && total <= kMaxGlyphPoints;
    }

    // Whether every glyph a code point can map to exists.
    bool isGlyph(std::uint64_t g) const { return g < glyphs_; }

    std::string checkCharacterMap() {
        const Table cmap = f_.find("cmap");
        if (cmap.length < 4) return "a cmap table cut short";
        // Encoding record count at byte 2; 8-byte records start at byte 4.
        const std::uint32_t count = f_.u16(cmap.offset + 2);
        if (4 + 8ull * count > cmap.length) return "a cmap table cut short";
        // The subtable stb_truetype uses: the last Unicode one listed.
        std::uint64_t map = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t record = cmap.offset + 4 + 8ull * i;
            const std::uint32_t platform = f_.u16(record);
            const std::uint32_t encoding = f_.u16(record + 2);
            // Platform 0 with any encoding, or platform 3 with encoding 1 or 10. A later match
            // replaces an earlier one.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                // Subtable offsets are relative to the cmap start.
                map = cmap.offset + static_cast<std::uint64_t>(f_.u32(record + 4));
            }
        }
        if (map == 0) return "no Unicode character map";
        // Enough for the format and the length field after it.
        if (!inside(cmap, map, 4)) return "a character map past the cmap table";
        const std::uint32_t format = f_.u16(map);
        switch (format) {
        case 0: return checkByteMap(cmap, map);
        case 4: return checkSegmentMap(cmap, map);
        case 6: return checkTrimmedMap(cmap, map);
        case 12:
        case 13: return checkGroupMap(cmap, map, format);
        default: return "a character map of format " + std::to_string(format);
        }
    }

    std::string checkByteMap(const Table& cmap, std::uint64_t map) {
        // The length at byte 2 covers a header of 6 bytes followed by one-byte glyph indices.
        const std::uint32_t bytes = f_.u16(map + 2);
        if (bytes <= 6) return {};
        if (!inside(cmap, map, bytes)) return "a character map past the cmap table";
        for (std::uint64_t i = 6; i < bytes; ++i) {
            if (!isGlyph(f_.u8(map + i))) return "a character mapped to no glyph";
        }
        return {};
    }

    std::string checkTrimmedMap(const Table& cmap, std::uint64_t map) {
        if (!inside(cmap, map, 10)) return "a character map past the cmap table";
        // Entry count at byte 8; 2-byte glyph indices start at byte 10.
        const std::uint32_t count = f_.u16(map + 8);
        if (!inside(cmap, map, 10 + 2ull * count)) return "a character map past the cmap table";
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!isGlyph(f_.u16(map + 10 + 2ull * i))) return "a character mapped to no glyph";
        }
        return {};
    }

    std::string checkSegmentMap(const Table& cmap, std::uint64_t map) {
        if (!inside(cmap, map, 14)) return "a character map past the cmap table";
        // The field at byte 6 holds twice the segment count.
        const std::uint32_t segments = f_.u16(map + 6) >> 1;
        if (segments == 0) return "a character map without segments";
        // stb_truetype's binary search stays among the segments only with
        // the search values the format prescribes.
        std::uint32_t range = 1, selector = 0;
        // Range is the largest power of two at most segments, and selector its log2. For 5
        // segments: range 4, selector 2, and the stored fields 8, 2 and 2, since two of them are
        // doubled.
        while (range * 2 <= segments) {
            range *= 2;
            ++selector;
        }
        if ((f_.u16(map + 8) >> 1) != range || f_.u16(map + 10) != selector || (f_.u16(map + 12) >> 1) != segments - range) {
            return "character map search values that do not fit its segments";
        }
        // A 14-byte header, 2n of ends, a 2-byte pad, and 2n each of starts, deltas and offsets:
        // 16 + 8n.
        if (!inside(cmap, map, 16 + 8ull * segments)) return "a character map past the cmap table";
        const std::uint64_t ends = map + 14;
        // The extra 2 skips the pad after the ends.
        const std::uint64_t starts = ends + 2ull * segments + 2;
        const std::uint64_t deltas = starts + 2ull * segments;
        const std::uint64_t offsets = deltas + 2ull * segments;
        std::int64_t previousEnd = -1;
        for (std::uint32_t i = 0; i < segments; ++i) {
            const std::uint32_t start = f_.u16(starts + 2ull * i);
            const std::uint32_t last = f_.u16(ends + 2ull * i);
            // Starts must rise past the previous segment's end, so segments never overlap.
            if (start > last || static_cast<std::int64_t>(start) <= previousEnd) {
                return "character map segments out of order";
            }
            previousEnd = last;
            const std::uint32_t offset = f_.u16(offsets + 2ull * i);
            if (offset == 0) {
                // Glyphs start + delta .. last + delta, modulo 65536.
                const std::uint32_t first = (start + f_.u16(deltas + 2ull * i)) & 0xFFFF;
                // The glyphs form a consecutive run, so checking its highest covers all of them.
                if (!isGlyph(static_cast<std::uint64_t>(first) + (last - start))) return "a character mapped to no glyph";
                continue;
            }
            // A nonzero offset counts in bytes from its own entry in the offsets array.
            const std::uint64_t glyphs = offsets + 2ull * i + offset;
            // One 2-byte glyph index per character of the segment.
            if (!inside(cmap, glyphs, 2ull * (last - start + 1))) return "a character map past the cmap table";
            for (std::uint32_t c = 0; c <= last - start; ++c) {
                if (!isGlyph(f_.u16(glyphs + 2ull * c))) return "a character mapped to no glyph";
            }
        }
        return {};
    }

    std::string checkGroupMap(const Table& cmap, std::uint64_t map, std::uint32_t format) {
        if (!inside(cmap, map, 16)) return "a character map past the cmap table";
        // Group count at byte 12; 12-byte groups start at byte 16. The count is 32-bit, and 12
        // times it fits in 64 bits.
        const std::uint64_t groups = f_.u32(map + 12);
        if (!inside(cmap, map, 16 + 12 * groups)) return "a character map past the cmap table";
        for (std::uint64_t i = 0; i < groups; ++i) {
            const std::uint64_t group = map + 16 + 12 * i;
            const std::uint64_t start = f_.u32(group);
            const std::uint64_t last = f_.u32(group + 4);
            const std::uint64_t glyph = f_.u32(group + 8);
            if (start > last) continue;
            // Format 12 maps a group to consecutive glyphs, so codes 65..90 from glyph 3 reach
            // glyph 28. Format 13 maps the whole group to one glyph.
            if (!isGlyph(format == 12 ? glyph + (last - start) : glyph)) return "a character mapped to no glyph";
        }
        return {};
    }

    std::string checkKern() {
        const Table kern = f_.find("kern");
        if (!kern.present) return {};
        if (kern.length < 4) return "a kern table cut short";
        // The subtable count at byte 2; zero subtables leave nothing to check.
        if (f_.u16(kern.offset + 2) < 1) return {};
        if (kern.length < 18) return "a kern table cut short";
        // Any other value at byte 8 leaves the table unchecked further.
        if (f_.u16(kern.offset + 8) != 1) return {};
        // Pair count at byte 10; 6-byte pairs start at byte 18, so 100 pairs need 618 bytes.
        if (18 + 6ull * f_.u16(kern.offset + 10) > kern.length) return "more kerning pairs than the kern table holds";
        return {};
    }

    // The highest index a coverage table can give, or -1 for none; false
    // when stb_truetype would read past the table.
    bool coverage(const Table& gpos, std::uint64_t at, std::int64_t& highest) const {
        highest = -1;
        if (!inside(gpos, at, 2)) return false;
        const std::uint32_t format = f_.u16(at);
        // Other formats give no index and are not read.
        if (format != 1 && format != 2) return true;
        if (!inside(gpos, at, 4)) return false;
        const std::uint32_t count = f_.u16(at + 2);
        if (format == 1) {
            // Format 1 lists count glyphs, so indices run from 0 to count - 1.
            highest = static_cast<std::int64_t>(count) - 1;
            return inside(gpos, at + 4, 2ull * count);
        }
        if (!inside(gpos, at + 4, 6ull * count)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t record = at + 4 + 6ull * i;
            const std::int64_t first = f_.u16(record);
            const std::int64_t last = f_.u16(record + 2);
            // Format 2 ranges are 6 bytes: first glyph, last glyph, starting index; the highest
            // index is start + last - first.
            if (last >= first) highest = std::max(highest, f_.u16(record + 4) + last - first);
        }
        return true;
    }

    bool classes(const Table& gpos, std::uint64_t at) const {
        if (!inside(gpos, at, 2)) return false;
        const std::uint32_t format = f_.u16(at);
        // Format 1: value count at byte 4, values from byte 6. Format 2: range count at byte 2,
        // 6-byte ranges from byte 4. Other formats are not read.
        if (format == 1) return inside(gpos, at, 6) && inside(gpos, at + 6, 2ull * f_.u16(at + 4));
        if (format == 2) return inside(gpos, at, 4) && inside(gpos, at + 4, 6ull * f_.u16(at + 2));
        return true;
    }

    std::string checkPairPositioning() {
        const Table gpos = f_.find("GPOS");
        if (!gpos.present) return {};
        const char* const cut = "a GPOS table that points past its end";
        if (gpos.length < 4) return cut;
        // Only a table whose first two numbers are 1 and 0 is read; any other is passed over.
        if (f_.u16(gpos.offset) != 1 || f_.u16(gpos.offset + 2) != 0) return {};
        if (gpos.length < 10) return cut;
        // Lookup list offset at byte 8; each lookup offset in it is relative to the list.
        const std::uint64_t list = gpos.offset + f_.u16(gpos.offset + 8);
        if (!inside(gpos, list, 2)) return cut;
        const std::uint32_t lookups = f_.u16(list);
        if (!inside(gpos, list + 2, 2ull * lookups)) return cut;
        for (std::uint32_t i = 0; i < lookups; ++i) {
            const std::uint64_t lookup = list + f_.u16(list + 2 + 2ull * i);
            if (!inside(gpos, lookup, 6)) return cut;
            // Only lookups of type 2 are followed.
            if (f_.u16(lookup) != 2) continue;
            const std::uint32_t subtables = f_.u16(lookup + 4);
            if (!inside(gpos, lookup + 6, 2ull * subtables)) return cut;
            for (std::uint32_t s = 0; s < subtables; ++s) {
                const std::uint64_t table = lookup + f_.u16(lookup + 6 + 2ull * s);
                if (!inside(gpos, table, 4)) return cut;
                std::int64_t highest = -1;
                // The coverage offset at byte 2 is relative to the subtable.
                if (!coverage(gpos, table + f_.u16(table + 2), highest)) return cut;
                if (highest < 0) continue;
                const std::uint32_t format = f_.u16(table);
                if (format != 1 && format != 2) continue;
                if (!inside(gpos, table, 8)) return cut;
                // Subtables with other values at bytes 4 and 6 are skipped.
                if (f_.u16(table + 4) != 4 || f_.u16(table + 6) != 0) continue;
                if (format == 1) {
                    if (!inside(gpos, table, 10)) return cut;
                    const std::uint32_t sets = f_.u16(table + 8);
                    // One set offset is read for every coverage index up to the highest, even
                    // beyond the set count at byte 8.
                    if (!inside(gpos, table + 10, 2ull * (static_cast<std::uint64_t>(highest) + 1))) return cut;
                    for (std::int64_t c = 0; c <= highest; ++c) {
                        const std::uint64_t set = table + f_.u16(table + 10 + 2ull * static_cast<std::uint64_t>(c));
                        if (!inside(gpos, set, 2)) return cut;
                        // Only sets below that count have their 4-byte pairs measured.
                        if (c < sets && !inside(gpos, set + 2, 4ull * f_.u16(set))) return cut;
                    }
                } else {
                    if (!inside(gpos, table, 16)) return cut;
                    // Two class definitions, at the offsets in bytes 8 and 10.
                    if (!classes(gpos, table + f_.u16(table + 8)) || !classes(gpos, table + f_.u16(table + 10))) {
                        return cut;
                    }
                    // Class counts at bytes 12 and 14, with 2 bytes per record: 3 by 4 classes
                    // need 24 bytes.
                    const std::uint64_t records = 2ull * f_.u16(table + 12) * f_.u16(table + 14);
                    if (!inside(gpos, table + 16, records)) return cut;
                }
            }
        }
        return {};
    }

    const Font& f_;
    // Both set by checkMetrics and read by everything after it.
    std::uint32_t locFormat_ = 0;
    std::uint32_t glyphs_ = 0;
    std::vector<std::vector<Part>> parts_;
    std::vector<Extent> extents_;
    // Each glyph's own points at first; countPoints replaces them with totals including parts.
    std::vector<std::uint64_t> points_;
};

} // namespace

// Null data gives "empty"; non-null data shorter than 12 bytes fails in run. An empty result means
// no check found a problem.
std::string trueTypeFault(const std::uint8_t* data, std::uint32_t size) {
    if (data == nullptr) return "empty";
    // The reader keeps only the pointer, so data must outlive the call.
    const Font font(data, size);
    return Checker(font).run();
}

} // namespace vorn
