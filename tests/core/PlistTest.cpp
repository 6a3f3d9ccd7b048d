/*
 * Exercises the property-list writer and readers on vorn::Value: trees are built in memory,
 * written with toPlist, toPlistDocument or writePlistFile, and read back with fromPlistData,
 * fromPlistPrefix or fromPlistFile. Round trips are checked with sameTree, a recursive structural
 * comparison. Diagnostics are checked either through the problems vector given to fromPlistData or
 * through text gathered by captureLog, which also keeps expected log output out of the test run.
 * Malformed, truncated and damaged inputs pin down what each reader keeps, mends and reports, and
 * that none of them throws.
 */
#include "core/Data.h"
#include "core/StringUtils.h"
#include "core/Value.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "support/LogCapture.h"

using vorn::test::captureLog;

namespace {

using vorn::Value;

// The explicit byte count lets embedded NUL bytes, as in the "embedded nul" and NUL string cases,
// reach the reader instead of ending the text.
vorn::Data plistData(const std::string& text) {
    return vorn::Data(text.data(), static_cast<std::uint32_t>(text.size()));
}

// No problems vector is passed, so any diagnostics are seen only in the log that callers capture.
Value parsePlist(const std::string& text) {
    return Value::fromPlistData(plistData(text));
}

// Structural equality: Value's own == treats containers as never equal.
bool sameTree(const Value& a, const Value& b) {
    // Types must match first, so an INTEGER and a REAL of the same number count as different.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Value::ARRAY:
        if (a.size() != b.size()) return false;
        for (unsigned i = 0; i < a.size(); ++i) {
            if (!sameTree(a.at(i), b.at(i))) return false;
        }
        return true;
    case Value::DICT:
        // Key lists are compared as whole vectors, so the same keys in another order would also
        // fail here.
        if (a.keys() != b.keys()) return false;
        for (const auto& key : a.keys()) {
            if (!sameTree(a.get(key), b.get(key))) return false;
        }
        return true;
    // toString prints six decimals (-2.5e2 prints as -250.000000), so reals that differ only
    // beyond the sixth decimal compare equal.
    case Value::REAL: return a.toString() == b.toString();
    // Scalars, NIL included, fall back to Value's own comparison.
    default: return a == b;
    }
}

// Header that toPlistDocument writes before the body: XML declaration, DOCTYPE and opening plist
// element; tests append a body and "</plist>" to build whole documents by hand.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";

} // namespace

TEST(Plist, EveryValueTypeSurvivesARoundTrip) {
    Value profile(Value::DICT);
    // Each string targets an escaping hazard: markup characters, text that already looks like an
    // entity, a CDATA end marker, leading, trailing and whitespace-only text, CR and LF, non-ASCII
    // text and controls XML permits; all must return byte for byte.
    const std::vector<std::string> strings = {
        "",  "Tom", "<Tom & Jerry>", "&lt;", "a]]>b", "  padded  ", "   ", "\n", "\t",
        "line\r\nbreak\r", "ünïcødé 麻将", "\x7f\xc2\x85 allowed controls", "\"quoted\" 'single'", "&#13;", "tab\tin",
    };
    Value names(Value::ARRAY);
    for (const auto& s : strings) names.push_back(s);
    profile.set(names, "names");
    Value numbers(Value::ARRAY);
    // Values past 32 bits and both 64-bit limits check that writer and reader keep full long long
    // width.
    for (long long n : {0LL, -1LL, 2147483648LL, -4294967301LL, std::numeric_limits<long long>::max(),
                        std::numeric_limits<long long>::min()}) {
        numbers.push_back(n);
    }
    profile.set(numbers, "integers");
    Value reals(Value::ARRAY);
    // Every real here has at most three binary fraction digits, so six-decimal text holds it
    // exactly and the round trip loses nothing.
    for (double d : {0.5, -3.25, 1e6, 0.0, 123456.125}) reals.push_back(d);
    profile.set(reals, "reals");
    profile.set(true, "yes");
    profile.set(false, "no");
    profile.set(Value(Value::ARRAY), "empty array");
    profile.set(Value(Value::DICT), "empty dict");
    // The empty key and a key with markup and a CR check that keys are escaped just like string
    // values.
    profile.set("value under the empty key", "");
    profile.set("odd key", "<&> key\r");
    Value nested(Value::DICT);
    Value levels(Value::ARRAY);
    Value level(Value::DICT);
    level.set(3, "stars");
    levels.push_back(level);
    levels.push_back(Value(Value::ARRAY));
    nested.set(levels, "levels");
    profile.set(nested, "progress");

    // toPlistDocument adds the header so the reader gets a complete file; on failure the
    // re-written tree is printed to show what differed.
    const Value back = parsePlist(Value::toPlistDocument(profile));
    EXPECT_TRUE(sameTree(profile, back)) << Value::toPlist(back);
    // Element 3 is the literal text "&lt;", which must not be decoded a second time on read.
    EXPECT_EQ(back.get("names").at(3).toString(), "&lt;");
    EXPECT_EQ(back.get("integers").at(4).asLongLong(), std::numeric_limits<long long>::max());
}

TEST(Plist, WrittenFileLayout) {
    Value v(Value::DICT);
    Value list(Value::ARRAY);
    list.push_back("x");
    list.push_back(Value(Value::DICT));
    // B, a, c, d, e and f are added after b, yet the expected text puts b third, after B and a.
    v.set(list, "b"); // inserted first, written second: keys go in byte order
    v.set(1, "a");
    // The expected text has no entry for c: a NIL member is dropped from the written dict.
    v.set(Value(), "c");
    // Reals are written with six decimals, so this is written as 0.123457.
    v.set(0.1234567, "d");
    v.set(true, "e");
    v.set(Value(Value::DATE), "f");
    // Uppercase B (0x42) sorts before lowercase a (0x61) because ordering is by byte value, not
    // case-insensitive.
    v.set(-7, "B");
    // Each nesting level indents two spaces, an empty dict is written as an open and a close tag
    // on separate lines, and no newline follows the closing plist tag.
    const std::string expected = kHead +
                                 "<dict>\n"
                                 "  <key>B</key>\n"
                                 "  <integer>-7</integer>\n"
                                 "  <key>a</key>\n"
                                 "  <integer>1</integer>\n"
                                 "  <key>b</key>\n"
                                 "  <array>\n"
                                 "    <string>x</string>\n"
                                 "    <dict>\n"
                                 "    </dict>\n"
                                 "  </array>\n"
                                 "  <key>d</key>\n"
                                 "  <real>0.123457</real>\n"
                                 "  <key>e</key>\n"
                                 "  <true/>\n"
                                 "  <key>f</key>\n"
                                 "  <date/>\n"
                                 "</dict>\n"
                                 "</plist>";
    EXPECT_EQ(Value::toPlistDocument(v), expected);
    // The second argument is the indent prefix placed before the element.
    EXPECT_EQ(Value::writePlist(Value("x"), "    "), "    <string>x</string>\n");
    // A NIL value on its own produces no text at all.
    EXPECT_EQ(Value::toPlist(Value()), "");
    EXPECT_EQ(Value::toPlist(Value(false)), "<false/>\n");
    EXPECT_EQ(Value::toPlist(Value(Value::DATA)), "<data/>\n");

    // The NIL entry is left out; the date and the lost digits do not come
    // back, and the file reads without a word.
    std::vector<std::string> problems;
    const Value back = Value::fromPlistData(plistData(expected), &problems);
    // The message after << is evaluated only when the expectation fails, that is only when
    // problems is non-empty, so front() is never called on an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // f survives as a key even though its date does not; keys come back in the same byte order.
    EXPECT_EQ(back.keys(), (std::vector<std::string>{"B", "a", "b", "d", "e", "f"}));
    EXPECT_TRUE(back.get("f").isNil());
    // Exact comparison works because both sides come from the same decimal text 0.123457.
    EXPECT_EQ(back.get("d").asDouble(), 0.123457);
    // 1e-7 rounds to 0.000000 at six decimals, so writing, reading and writing again yields zero.
    EXPECT_EQ(Value::toPlist(parsePlist(kHead + Value::toPlist(Value(1e-7)) + "</plist>")), "<real>0.000000</real>\n");
}

TEST(Plist, MarkupInKeysAndStringsIsEscaped) {
    Value v(Value::DICT);
    v.set("Tom & <Jerry>", "a<b");
    EXPECT_EQ(Value::toPlist(v), "<dict>\n"
                                 "  <key>a&lt;b</key>\n"
                                 "  <string>Tom &amp; &lt;Jerry&gt;</string>\n"
                                 "</dict>\n");
    // An entity-like string has its ampersand escaped, so the reader yields the original text
    // rather than "<".
    EXPECT_EQ(Value::toPlist(Value("&lt;")), "<string>&amp;lt;</string>\n");
    // CR is written as a character reference because XML readers turn a literal CR into LF.
    EXPECT_EQ(Value::toPlist(Value("a\rb")), "<string>a&#13;b</string>\n");
    // In whitespace-only text the first space becomes a character reference and the rest stays
    // literal.
    EXPECT_EQ(Value::toPlist(Value("  ")), "<string>&#32; </string>\n");
    // NUL cannot be carried by XML; it is left out rather than breaking the file.
    const Value withNul(std::string("a\0b", 3));
    EXPECT_EQ(Value::toPlist(withNul), "<string>ab</string>\n");
    // Reading the written form gives "ab": the dropped NUL does not return.
    EXPECT_EQ(parsePlist(kHead + Value::toPlist(withNul) + "</plist>").toString(), "ab");
}

// What XML cannot carry never reaches the file: an ill-formed UTF-8 piece
// is written as U+FFFD, and a character XML forbids is left out, in keys and
// strings alike. The file then reads back without a word.
TEST(Plist, TextXmlCannotCarryIsMendedWhenWritten) {
    // Bytes the writer puts in place of each ill-formed piece of input.
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        std::string given;
        std::string written;
    };
    // The number of replacements per case shows how input is split into pieces: a sequence cut
    // short counts once, while overlong, surrogate and out-of-range sequences give one replacement
    // per byte.
    const std::vector<Case> cases = {
        {"J\xFCrgen", "J" + bad + "rgen"},                   // Latin-1
        {"cut \xE9\xBA", "cut " + bad},                     // a character cut short: one piece
        {"\xC0\xAF", bad + bad},                              // overlong
        {"\xED\xA0\x80", bad + bad + bad},                   // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},          // past U+10FFFF
        {"a\x01" "b\x08" "c\x0b\x0c\x1f", "abc"},          // forbidden controls
        {"\xEF\xBF\xBEnon\xEF\xBF\xBF", "non"},              // U+FFFE and U+FFFF
        {std::string("a\0b", 3), "ab"},
        {"ok \xE9\xBA\xBB\xE5\xB0\x86 \xF0\x9F\x80\x84", "ok \xE9\xBA\xBB\xE5\xB0\x86 \xF0\x9F\x80\x84"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Value v(Value::DICT);
        // The same text serves as key and value, so the key and string write paths are both
        // checked.
        v.set(c.given, c.given);
        const std::string document = Value::toPlistDocument(v);
        EXPECT_TRUE(vorn::isValidUtf8(document));
        EXPECT_NE(document.find("<key>" + c.written + "</key>"), std::string::npos) << document;
        EXPECT_NE(document.find("<string>" + c.written + "</string>"), std::string::npos) << document;
        std::vector<std::string> problems;
        Value back;
        // captureLog keeps any log output out of the test; only the problems vector is asserted.
        captureLog([&] { back = Value::fromPlistData(plistData(document), &problems); });
        EXPECT_TRUE(problems.empty()) << problems.front();
        // The value is looked up under the mended key, proving key and value were mended alike.
        EXPECT_EQ(back.get(c.written).toString(), c.written);
    }
}

// Text that is not well-formed in a file read is a damaged value: it is
// mended as the writer would mend it, and reported.
TEST(Plist, DamagedTextIsMendedAndReported) {
    const std::string bad = "\xEF\xBF\xBD";
    const std::string document = kHead + "<dict>\n<key>na\xFFme</key>\n<string>J\xFCrgen\x01</string>\n"
                                         "<key>ok</key>\n<string>fine</string>\n</dict>\n</plist>";
    std::vector<std::string> problems;
    Value v;
    const std::string log = captureLog([&] { v = Value::fromPlistData(plistData(document), &problems); });
    // The invalid byte becomes the replacement and the forbidden control is dropped, exactly as
    // the writer would mend them.
    EXPECT_EQ(v.get("na" + bad + "me").toString(), "J" + bad + "rgen");
    EXPECT_EQ(v.get("ok").toString(), "fine");
    // One problem per damaged element; the intact ok entry adds none.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("plist data line 5: <key> is not well-formed text"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("line 6: <string> is not well-formed text"), std::string::npos) << problems[1];
    EXPECT_NE(problems[1].find("read as \"J" + bad + "rgen\""), std::string::npos) << problems[1];
    // Each reported problem is also written to the log, and the log carries only mended text.
    EXPECT_NE(log.find(problems[1]), std::string::npos);
    EXPECT_TRUE(vorn::isValidUtf8(log));
}

// A list cut short or damaged keeps what is whole before the fault; open
// containers near the top keep their whole members.
TEST(Plist, APrefixKeepsWhatIsWholeBeforeTheFault) {
    // keepOpen limits how deep unclosed containers may be and still keep their whole members: with
    // 0 an unclosed top dict keeps its members but an unclosed array inside it is dropped, with 1
    // that array is kept.
    struct Case {
        const char* name;
        std::string document;
        unsigned keepOpen;
        std::string expected; // toString of the result
    };
    // true prints as 1 in toString; an element with an unquoted attribute is a fault even though
    // it is closed; a document with no whole top value gives empty text.
    const std::vector<Case> cases = {
        {"whole", "<p><dict><key>a</key><integer>1</integer></dict></p>", 0, "{a:1}"},
        {"cut in a value", "<p><dict><key>a</key><integer>1</integer><key>b</key><integer>2", 0, "{a:1}"},
        {"cut in a key", "<p><dict><key>a</key><integer>1</integer><key>b", 0, "{a:1}"},
        {"key without value", "<p><dict><key>a</key><integer>1</integer><key>b</key>", 0, "{a:1}"},
        {"open list too deep", "<p><dict><key>a</key><integer>1</integer><key>l</key><array><true/>", 0, "{a:1}"},
        {"open list kept", "<p><dict><key>a</key><integer>1</integer><key>l</key><array><true/><false", 1,
         "{a:1, l:[1]}"},
        {"mismatched tag", "<p><array><string>x</string><string>y</array><string>z</string></array></p>", 0, "[x]"},
        {"closed but unreadable", "<p><array><string>x</string><string a=b>y</string><string>z</string>", 0, "[x]"},
        {"comment and doctype", kHead + "<!-- a > b --><array><string>x</string><string>y", 0, "[x]"},
        {"nothing whole", "<p><dict><key>a", 0, "{}"},
        {"no top value", "<?xml version=\"1.0\"?><plist", 0, ""},
        {"not xml", "\x89PNG garbage", 0, ""},
    };
    for (const Case& c : cases) {
        Value v;
        // nullptr means no problems vector is filled.
        captureLog([&] { EXPECT_NO_THROW(v = Value::fromPlistPrefix(plistData(c.document), c.keepOpen, nullptr)) << c.name; });
        EXPECT_EQ(v.toString(), c.expected) << c.name;
    }
}

TEST(Plist, ReaderStructure) {
    struct Case {
        const char* name;
        std::string document;
        std::string expected; // toString of the result
        Value::Type type;
    };
    // The root element's name is not checked and only its first child is read; a value before any
    // key is skipped, a repeated key keeps the later value, dates, data and unknown elements read
    // as NIL, and element names are case sensitive.
    const std::vector<Case> cases = {
        {"any root name", "<root><string>x</string></root>", "x", Value::STRING},
        {"second child ignored", "<plist><integer>1</integer><integer>2</integer></plist>", "1", Value::INTEGER},
        {"value before key", "<p><dict><string>x</string><key>a</key><integer>1</integer></dict></p>", "{a:1}",
         Value::DICT},
        {"duplicate key", "<p><dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict></p>",
         "{a:2}", Value::DICT},
        {"empty key", "<p><dict><key/><integer>1</integer></dict></p>", "{:1}", Value::DICT},
        {"comments and text passed over",
         "<p><dict>\n  <!-- c -->text<key>a</key>\n  <true/>\n</dict></p>", "{a:1}", Value::DICT},
        {"empty string", "<p><string/></p>", "", Value::STRING},
        {"entities decoded", "<p><string>&lt;&amp;&gt;&#65;</string></p>", "<&>A", Value::STRING},
        {"cdata", "<p><string><![CDATA[a<b]]></string></p>", "a<b", Value::STRING},
        {"whitespace kept", "<p><string> a </string></p>", " a ", Value::STRING},
        {"date", "<p><date>2020-01-01T00:00:00Z</date></p>", "", Value::NIL},
        {"data", "<p><data>AAAA</data></p>", "", Value::NIL},
        {"array of odd things", "<p><array><date/><foo/><integer>3</integer><data/></array></p>", "[, , 3, ]",
         Value::ARRAY},
        {"64-bit integer", "<p><integer>-9223372036854775808</integer></p>", "-9223372036854775808",
         Value::INTEGER},
        {"integer above 32 bits", "<p><integer>4294967301</integer></p>", "4294967301", Value::INTEGER},
        {"padded integer", "<p><integer> 42\n</integer></p>", "42", Value::INTEGER},
        {"real", "<p><real>-2.5e2</real></p>", "-250.000000", Value::REAL},
        {"names are case sensitive", "<p><String>x</String></p>", "", Value::NIL},
    };
    for (const auto& c : cases) {
        Value v;
        captureLog([&] { v = parsePlist(c.document); });
        EXPECT_EQ(v.type(), c.type) << c.name;
        EXPECT_EQ(v.toString(), c.expected) << c.name;
    }
}

TEST(Plist, MalformedInputGivesNilOrADefaultAndALogLine) {
    std::string deep;
    // 300 nested arrays are deep enough that the reader rejects the whole document, as the "too
    // deep" case expects.
    for (int i = 0; i < 300; ++i) deep += "<array>";
    for (int i = 0; i < 300; ++i) deep += "</array>";
    struct Case {
        const char* name;
        std::string document;
        std::string expected; // toString of the result
        Value::Type type;
        std::string log;
    };
    // XML that cannot be parsed gives NIL; a bad scalar keeps its element type with a default,
    // clamped or leading-digits value (12abc reads as 12, too-large integers clamp to the long
    // long limits), and every case logs a line.
    const std::vector<Case> cases = {
        {"not xml", "not xml at all", "", Value::NIL, "Can't open or parse: plist data ["},
        // The reason and the line, with the line's start only.
        {"long bad line", "<plist>\n<string>" + std::string(100000, 's') + "</strin>\n</plist>", "", Value::NIL,
         "Can't open or parse: plist data [an end tag does not match the open element, line 2: <string>" +
             std::string(32, 's') + "...]\n"},
        {"unclosed", "<plist><dict><key>a</key>", "", Value::NIL, "Can't open or parse: plist data ["},
        {"mismatched", "<plist><dict></array></plist>", "", Value::NIL, "Can't open or parse"},
        {"no root", "<?xml version=\"1.0\"?>", "", Value::NIL, "no root element"},
        {"no value", "<plist version=\"1.0\"> </plist>", "", Value::NIL, "no value element"},
        {"embedded nul", std::string("<p><string>a\0b</string></p>", 26), "", Value::NIL, "Can't open or parse"},
        {"too deep", "<plist>" + deep + "</plist>", "", Value::NIL, "Can't open or parse"},
        {"unknown element", "<p><color>red</color></p>", "", Value::NIL, "unknown element <color>"},
        {"non-numeric integer", "<p><integer>many</integer></p>", "0", Value::INTEGER, "is not a number"},
        {"huge integer", "<p><integer>99999999999999999999</integer></p>", "9223372036854775807",
         Value::INTEGER, "out of range"},
        {"negative huge integer", "<p><integer>-99999999999999999999</integer></p>", "-9223372036854775808",
         Value::INTEGER, "out of range"},
        {"integer with trailing text", "<p><integer>12abc</integer></p>", "12", Value::INTEGER, "trailing text"},
        {"empty integer", "<p><integer/></p>", "0", Value::INTEGER, "empty <integer>"},
        {"non-numeric real", "<p><real>half</real></p>", "0.000000", Value::REAL, "is not a number"},
        {"empty real", "<p><real></real></p>", "0.000000", Value::REAL, "empty <real>"},
        {"value without key", "<p><dict><string>x</string></dict></p>", "{}", Value::DICT, "without a key"},
        {"key replaced by key", "<p><dict><key>a</key><key>b</key><string>x</string></dict></p>", "{b:x}",
         Value::DICT, "line 1: key \"a\" without a value, skipped"},
        {"last key without a value", "<p><dict><key>a</key><integer>1</integer>\n<key>b</key></dict></p>", "{a:1}",
         Value::DICT, "line 2: key \"b\" without a value, skipped"},
    };
    for (const auto& c : cases) {
        Value v;
        const std::string log = captureLog([&] { EXPECT_NO_THROW(v = parsePlist(c.document)) << c.name; });
        EXPECT_EQ(v.type(), c.type) << c.name;
        EXPECT_EQ(v.toString(), c.expected) << c.name;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.name << ": " << log;
    }
    // An empty Data reads as NIL.
    EXPECT_TRUE(Value::fromPlistData(vorn::Data()).isNil());
}

TEST(Plist, EveryTruncationOfAFileReadsWithoutThrowing) {
    Value v(Value::DICT);
    v.set("<Ann & Bob>", "name");
    v.set(123456789012LL, "gold");
    Value list(Value::ARRAY);
    list.push_back(1.5);
    list.push_back(false);
    v.set(list, "list");
    const std::string document = Value::toPlistDocument(v);
    // Every prefix length from 0 to the full size is tried, the empty input and the whole file
    // included.
    for (size_t cut = 0; cut <= document.size(); ++cut) {
        captureLog([&] { EXPECT_NO_THROW(parsePlist(document.substr(0, cut))) << cut; });
    }
    // The uncut document must still read back as the original tree.
    EXPECT_TRUE(sameTree(parsePlist(document), v));
    for (size_t cut = 0; cut <= document.size(); ++cut) {
        // keepOpen 5 lets open containers at every depth of this small tree keep their whole
        // members.
        captureLog([&] { EXPECT_NO_THROW(Value::fromPlistPrefix(plistData(document.substr(0, cut)), 5, nullptr)) << cut; });
    }
}

TEST(Plist, FilesAreReadAndWrittenWhole) {
    vorn::test::TempDir dir;
    const std::string path = dir.file("users.xml");
    Value users(Value::DICT);
    users.set("Ann & <Bob>", "current");
    ASSERT_TRUE(Value::writePlistFile(users, path));
    // The file holds exactly the toPlistDocument text, with nothing added.
    EXPECT_EQ(vorn::test::readBytes(path), Value::toPlistDocument(users));
    EXPECT_TRUE(sameTree(Value::fromPlistFile(path), users));

    std::string log = captureLog([&] { EXPECT_TRUE(Value::fromPlistFile(dir.file("missing.plist")).isNil()); });
    // A missing file gives NIL and a log line naming the path.
    EXPECT_NE(log.find("File not found: " + dir.file("missing.plist")), std::string::npos) << log;

    vorn::test::writeBytes(dir.file("broken.plist"), "<plist><dict>");
    log = captureLog([&] { EXPECT_TRUE(Value::fromPlistFile(dir.file("broken.plist")).isNil()); });
    // Parse failures name the file path where in-memory reads say "plist data".
    EXPECT_NE(log.find("Can't open or parse: " + dir.file("broken.plist") + " ["), std::string::npos) << log;

    vorn::test::writeBytes(dir.file("odd.plist"), "<plist>\n<integer>x</integer></plist>");
    log = captureLog([&] { EXPECT_EQ(Value::fromPlistFile(dir.file("odd.plist")).asInt(), 0); });
    EXPECT_NE(log.find(dir.file("odd.plist") + " line 2: <integer> \"x\" is not a number"), std::string::npos)
        << log;

    vorn::test::writeBytes(dir.file("empty.plist"), "");
    log = captureLog([&] { EXPECT_TRUE(Value::fromPlistFile(dir.file("empty.plist")).isNil()); });
    // An empty file gets its own reason in brackets.
    EXPECT_NE(log.find("Can't open or parse: " + dir.file("empty.plist") + " [empty file]"), std::string::npos)
        << log;

    // Writing into a folder that does not exist fails and logs.
    log = captureLog([&] { EXPECT_FALSE(Value::writePlistFile(users, dir.file("no/folder/users.xml"))); });
    EXPECT_NE(log.find("Can't write: "), std::string::npos) << log;
    // The failed write leaves the earlier file's bytes unchanged.
    EXPECT_EQ(vorn::test::readBytes(path), Value::toPlistDocument(users));
}
