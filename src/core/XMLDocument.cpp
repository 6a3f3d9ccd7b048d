/*
 * Holds one parsed tinyxml2 tree for a resource and turns a parse failure into a short log
 * message. The tree processes entities and keeps whitespace as written, and root gives its first
 * element. parseError maps the error code to a fixed reason, or the library's own error name, then
 * adds the line number and an excerpt of that line. The excerpt comes from the caller's text
 * buffer, found by counting newlines, trimmed of blanks, capped at kExcerptBytes and with control
 * bytes masked.
 */
#include "core/XMLDocument.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// The most of the failing line a message quotes.
constexpr std::size_t kExcerptBytes = 40;

// Returns null for any code not listed, so the caller falls back to the library's error name.
const char* reasonOf(tinyxml2::XMLError error) {
    switch (error) {
    case tinyxml2::XML_ERROR_PARSING_ELEMENT: return "an element is malformed";
    case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE: return "an attribute is malformed";
    case tinyxml2::XML_ERROR_PARSING_TEXT: return "text is malformed";
    case tinyxml2::XML_ERROR_PARSING_CDATA: return "a CDATA section is not closed";
    case tinyxml2::XML_ERROR_PARSING_COMMENT: return "a comment is not closed";
    case tinyxml2::XML_ERROR_PARSING_DECLARATION: return "a declaration is malformed";
    case tinyxml2::XML_ERROR_PARSING_UNKNOWN: return "a <! construct is malformed";
    case tinyxml2::XML_ERROR_EMPTY_DOCUMENT: return "empty document";
    case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT: return "an end tag does not match the open element";
    case tinyxml2::XML_ERROR_PARSING: return "malformed markup";
    case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return "elements nested too deep";
    default: return nullptr;
    }
}

// The start of the line, blanks skipped, as printable text: control bytes
// become '?', and a cut never splits a UTF-8 sequence.
std::string excerpt(const char* text, std::size_t size, int line) {
    if (text == nullptr || line < 1) return {};
    std::size_t at = 0;
    for (int n = 1; n < line; ++n) {
        const void* end = std::memchr(text + at, '\n', size - at);
        if (end == nullptr) return {};
        at = static_cast<std::size_t>(static_cast<const char*>(end) - text) + 1;
    }
    while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    std::size_t end = at;
    while (end < size && text[end] != '\n' && text[end] != '\0') ++end;
    const bool cut = end - at > kExcerptBytes;
    if (cut) {
        // Example: a 50-byte line keeps 40 bytes; if byte 40 is a UTF-8 continuation byte, end
        // backs up to its lead byte so the whole sequence is dropped.
        end = at + kExcerptBytes;
        while (end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    }
    std::string out(text + at, end - at);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\t')) out.pop_back();
    // Runs after trimming, so only tabs inside the excerpt become '?'.
    std::replace_if(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return cut ? out + "..." : out;
}

} // namespace

XMLDocument::XMLDocument(const std::string& path)
    : Resource(path), document_(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {}

XMLDocument::~XMLDocument() = default;

const tinyxml2::XMLElement* XMLDocument::root() const { return document_->FirstChildElement(); }

std::string XMLDocument::parseError(const tinyxml2::XMLDocument& document, const char* text, std::size_t size) {
    const char* reason = reasonOf(document.ErrorID());
    std::string out = reason ? reason : document.ErrorName();
    const int line = document.ErrorLineNum();
    // A line below 1 means the library gave no position, so the message is the reason alone.
    if (line < 1) return out;
    out += ", line " + std::to_string(line);
    const std::string quoted = excerpt(text, size, line);
    return quoted.empty() ? out : out + ": " + quoted;
}

} // namespace vorn
