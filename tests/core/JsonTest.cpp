// The one JSON reader: texts nested past the bound are refused whole with
// one log line, and so are texts that are no JSON, the line without the
// text the parser quotes.
#include "core/Json.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::maxJsonDepth;
using vorn::test::LogCapture;

// levels arrays, one inside the other, around inner.
std::string arrays(int levels, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}

// levels objects, each the value of "k" in the one around it.
std::string objects(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"k\": ";
    text += "1";
    for (int i = 0; i < levels; ++i) text += "}";
    return text;
}

// The deepest of the value's arrays and objects, counted without recursion.
int depthOf(const nlohmann::json& value) {
    int depth = 0;
    std::vector<std::pair<const nlohmann::json*, int>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [node, level] = open.back();
        open.pop_back();
        if (!node->is_structured()) continue;
        depth = std::max(depth, level);
        for (const nlohmann::json& child : *node) open.emplace_back(&child, level + 1);
    }
    return depth;
}

struct DepthCase {
    const char* name;
    std::string text;
    bool refused;
    int depth; // of the value read, when it is read
};

TEST(Json, TextsNestedPastTheBoundAreRefusedWithOneLine) {
    const std::string quotedBrackets = "\"" + std::string(1000, '[') + "{\"";
    const std::vector<DepthCase> cases = {
        {"arrays at the bound", arrays(maxJsonDepth, "1"), false, maxJsonDepth},
        {"arrays past the bound", arrays(maxJsonDepth + 1, "1"), true, 0},
        {"empty arrays at the bound", arrays(maxJsonDepth), false, maxJsonDepth},
        {"empty arrays past the bound", arrays(maxJsonDepth + 1), true, 0},
        {"objects at the bound", objects(maxJsonDepth), false, maxJsonDepth},
        {"objects past the bound", objects(maxJsonDepth + 1), true, 0},
        // Copying the value read recursed once per level: this overflowed
        // the stack of whoever kept it.
        {"far past the bound, under a key nobody reads",
         "{\"filename\": \"a\", \"unread\": " + arrays(100000, "1") + "}", true, 0},
        {"deep after a shallow start", "[1, [2], " + arrays(maxJsonDepth) + "]", true, 0},
        {"brackets inside a text", "[" + quotedBrackets + ", {\"" + std::string(500, '{') + "\": 1}]", false, 2},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const nlohmann::json value = vorn::readJson(c.text, "deep.json");
        EXPECT_EQ(value.is_discarded(), c.refused);
        if (c.refused) {
            EXPECT_EQ(log.text(), "Can't open or parse: deep.json [values nested too deep]\n");
        } else {
            EXPECT_EQ(log.text(), "");
            EXPECT_EQ(depthOf(value), c.depth);
        }
    }
}

TEST(Json, TextsThatAreNoJsonAreRefusedWithTheParsersReasonOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input"},
        {"{\"a\": 1,}", "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while parsing "
                        "object key - unexpected '}'"},
        // An unclosed string: the parser's message quoted the rest of the file.
        {"[\"" + std::string(10000, 'x'), "[json.exception.parse_error.101] parse error at line 1, column 10003"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        std::string why;
        EXPECT_TRUE(vorn::parseJson(text, why).is_discarded());
        EXPECT_EQ(why.rfind(reason, 0), 0u) << why;
        EXPECT_EQ(why.find("xxxx"), std::string::npos) << why.substr(0, 200);
        EXPECT_EQ(why.find("last read"), std::string::npos) << why;
    }
    std::string why;
    EXPECT_EQ(vorn::parseJson(R"({"a": [1, "b", null]})", why), nlohmann::json::parse(R"({"a": [1, "b", null]})"));
    EXPECT_EQ(why, "");
}

} // namespace
