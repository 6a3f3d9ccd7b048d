/*
 * Checks the string helpers against tables of cases: joining and splitting on a separator,
 * splitting on spaces, cutting UTF-8 text to a byte limit, trimming white space, taking the last
 * one or two extensions of a path, and reading a text file with a fallback. Each table loops over
 * its cases and tags a failure with its input, so the failing row is named. countOf counts a
 * message in captured log output, for the checks on how often a line was logged.
 */
#include "core/StringUtils.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

// Overlapping matches count too, since each search restarts one byte past the last match: "aaa"
// holds "aa" twice.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

} // namespace

TEST(StringUtils, JoinPutsSeparatorOnlyBetweenParts) {
    EXPECT_EQ(vorn::join({}, ", "), "");
    EXPECT_EQ(vorn::join({"a"}, ", "), "a");
    // An empty part still gets a separator on each side: three parts, two "::".
    EXPECT_EQ(vorn::join({"a", "", "c"}, "::"), "a::::c");
    EXPECT_EQ(vorn::join({"x", "y"}, ""), "xy");
}

TEST(StringUtils, SplitGivesAPieceOnEachSideOfEverySeparator) {
    struct Case {
        std::string text, separator;
        Pieces pieces;
    };
    // n separators give n + 1 pieces, so empty text gives one empty piece and "," alone gives two.
    // Matching is leftmost and does not overlap: "a:::b" at "::" takes the first two colons and
    // leaves ":b".
    const std::vector<Case> cases = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a", ""}},
        {"abc", ",", {"abc"}},
        {"a:::b", "::", {"a", ":b"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"ab", "abc", {"ab"}},
        {"héllo wörld", "ö", {"héllo w", "rld"}},
        // An empty separator must terminate; the text comes back whole.
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::split(c.text, c.separator), c.pieces) << "'" << c.text << "' at '" << c.separator << "'";
    }
}

TEST(StringUtils, SplitWordsKeepsEmptyPiecesOfBlankRuns) {
    // Only a single space separates: two spaces leave an empty piece between them, and a tab stays
    // inside its word.
    EXPECT_EQ(vorn::splitWords("a  b"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(vorn::splitWords("play(1) now"), (Pieces{"play(1)", "now"}));
    EXPECT_EQ(vorn::splitWords("tab\tstays"), (Pieces{"tab\tstays"}));
}

// The text input's limit and the text node's bound both cut here: never
// inside a character, and a run of stray bytes longer than any character
// is cut where the limit falls.
TEST(StringUtils, CutToWholeCharactersEndsBetweenCharacters) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string kept;
    };
    const std::string eAcute = "\xC3\xA9";
    const std::string grin = "\xF0\x9F\x98\x80";
    // Worked cases: "ab" plus the two-byte eAcute is four bytes, so a limit of 3 would end inside
    // eAcute and keeps "ab". "a" plus the four-byte grin needs a limit of 5 to keep grin. The last
    // row keeps five of its six bytes.
    const std::vector<Case> cases = {
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"abc", 0, ""},
        {"ab" + eAcute, 3, "ab"},
        {"ab" + eAcute, 4, "ab" + eAcute},
        {"a" + grin + "b", 4, "a"},
        {"a" + grin + "b", 5, "a" + grin},
        {"a\x80\x80\x80\x80\x80", 5, "a\x80\x80\x80\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::cutToWholeCharacters(c.text, c.limit), c.kept) << "'" << c.text << "' at " << c.limit;
    }
}

TEST(StringUtils, TrimDropsOnlyTheWhiteSpaceAtBothEnds) {
    struct Case {
        std::string text, trimmed;
    };
    // Only the six ASCII white-space bytes at either end go; white space between other characters
    // stays.
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"en_US\r\n", "en_US"},
        {"\t play( 1 ) ", "play( 1 )"},
        {"a \t b", "a \t b"},
        // Bytes of other characters, a no-break space among them, stay.
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::trim(c.text), c.trimmed) << "'" << c.text << "'";
    }
}

TEST(StringUtils, ExtensionsLookAtTheWholePath) {
    struct Case {
        std::string path, last, lastTwo;
    };
    // The last extension is everything after the last dot, even across a slash, as
    // "data.v2/readme" shows. lastTwoExtensions needs two dots, so "a.b" gives "" while "a.b."
    // gives "b.".
    const std::vector<Case> cases = {
        {"file", "", ""},
        {"file.", "", ""},
        {"a.b", "b", ""},
        {"a.b.c", "c", "b.c"},
        {"gfx/ui.sprite.xml", "xml", "sprite.xml"},
        {"data.v2/readme", "v2/readme", ""},
        {"a.b.", "", "b."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::lastExtension(c.path), c.last) << c.path;
        EXPECT_EQ(vorn::lastTwoExtensions(c.path), c.lastTwo) << c.path;
    }
}

TEST(StringUtils, ReadTextFileReturnsTheBytesAsStored) {
    vorn::test::TempDir dir;
    // Passing the length keeps the zero byte in the expected text; building from the literal alone
    // would stop at it.
    const std::string stored = std::string("\xEF\xBB\xBF" "a\r\nb\0c\n  ", 11);
    vorn::test::writeBytes(dir.file("t.txt"), stored);
    EXPECT_EQ(vorn::readTextFile(dir.file("t.txt")), stored);
    EXPECT_EQ(vorn::readTextFile(dir.file("t.txt"), "fallback"), stored);
}

TEST(StringUtils, ReadTextFileFallsBackForMissingAndEmptyFiles) {
    vorn::test::TempDir dir;
    const std::string missing = dir.file("missing.txt");
    // A missing file gives the fallback and logs exactly one "File not found" line naming its
    // path.
    const std::string log = vorn::test::captureLog([&] { EXPECT_EQ(vorn::readTextFile(missing, "en"), "en"); });
    EXPECT_EQ(countOf(log, "File not found: " + missing), 1u) << log;

    vorn::test::writeBytes(dir.file("empty.txt"), "");
    // An empty file also gives the fallback, or "" without one, and logs nothing.
    EXPECT_EQ(vorn::test::captureLog([&] {
                  EXPECT_EQ(vorn::readTextFile(dir.file("empty.txt"), "en"), "en");
                  EXPECT_EQ(vorn::readTextFile(dir.file("empty.txt")), "");
              }),
              "");
}
