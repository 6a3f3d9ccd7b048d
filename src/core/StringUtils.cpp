/*
 * Implements byte-level string helpers and UTF-8 checks. leadOf maps a lead byte to its sequence
 * length and the allowed range of the second byte. fitting counts how many following bytes match
 * that range and the continuation range. utf8Length accepts a character only when all its bytes
 * fit. brokenUtf8Length measures the bad piece so callers can step past it as one unit.
 */
#include "core/StringUtils.h"

#include "core/Data.h"

namespace vorn {

namespace {

struct Lead {
    std::size_t length; // bytes in the whole sequence; 0 for a byte that cannot start one
    // Later continuation bytes always use 0x80 to 0xBF; only the second byte needs a tighter
    // range.
    unsigned char low;  // range of the second byte, which rules out overlongs,
    unsigned char high; // surrogates and values past U+10FFFF
};

Lead leadOf(unsigned char byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    // E0 needs a second byte of at least A0: below that the three bytes would encode a value two
    // bytes could hold.
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    // ED is limited to 80 through 9F, which keeps out the surrogate range.
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    // C0, C1, F5 and above, and the continuation bytes 80 to BF, start no sequence.
    return {0, 0, 0};
}

// How many bytes from text[at] fit the sequence its lead byte opens.
std::size_t fitting(const std::string& text, std::size_t at, const Lead& lead) {
    std::size_t taken = 1;
    // Stops at the end of the text, so a character cut off by the string's end fits only partly.
    while (taken < lead.length && at + taken < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + taken]);
        const unsigned char low = taken == 1 ? lead.low : 0x80;
        const unsigned char high = taken == 1 ? lead.high : 0xBF;
        if (next < low || next > high) break;
        ++taken;
    }
    return taken;
}

} // namespace

std::size_t utf8Length(const std::string& text, std::size_t at) {
    if (at >= text.size()) return 0;
    const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    // Length 1 is ASCII; length 0 is a byte that cannot lead a sequence, returned as 0.
    if (lead.length <= 1) return lead.length;
    // Example: E2 82 at the end of the text fits 2 of 3 bytes, so 0 is returned here while
    // brokenUtf8Length gives 2.
    return fitting(text, at, lead) == lead.length ? lead.length : 0;
}

std::size_t brokenUtf8Length(const std::string& text, std::size_t at) {
    if (at >= text.size()) return 0;
    const Lead lead = leadOf(static_cast<unsigned char>(text[at]));
    // A byte that cannot lead is still consumed as one byte, so a caller always moves forward.
    return lead.length <= 1 ? 1 : fitting(text, at, lead);
}

bool isValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string cutToWholeCharacters(const std::string& text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // Checks text[limit], the first byte past the cut, which exists because size exceeds limit.
    const auto continuation = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    std::size_t end = limit;
    std::size_t back = 0;
    // Backs up over at most three continuation bytes, the most a well-formed character has.
    // Example: 61 C3 A9 with limit 2 sees A9, backs to 1 and returns "a".
    while (end > 0 && back < 3 && continuation(end)) {
        --end;
        ++back;
    }
    // Still on a continuation byte after three steps means a malformed run, so the cut stays at
    // limit.
    if (continuation(end)) end = limit;
    return text.substr(0, end);
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += separator;
        result += parts[i];
    }
    return result;
}

std::string readTextFile(const std::string& path, const std::string& fallback) {
    const Data data = Data::readFile(path);
    if (data.empty()) return fallback;
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

std::string readTextFile(const std::string& path) {
    return readTextFile(path, std::string());
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    if (separator.empty()) return {text};
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        // Searching resumes after the whole separator, so with "::" the text "a::b" gives "a" and
        // "b".
        start = found + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> splitWords(const std::string& text) {
    return split(text, " ");
}

std::string trim(const std::string& text) {
    const char* space = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string lastExtension(const std::string& path) {
    const auto pieces = split(path, ".");
    // Dots in folder names count, and a single dot gives two pieces: "a.png" gives "png".
    if (pieces.size() < 2) return std::string();
    return pieces.back();
}

std::string lastTwoExtensions(const std::string& path) {
    const auto pieces = split(path, ".");
    // Needs three pieces, so "a.png" gives "" and resolve then falls back to the single extension.
    if (pieces.size() < 3) return std::string();
    return pieces[pieces.size() - 2] + "." + pieces.back();
}

} // namespace vorn
