// The editor's background list read from the text of its index file.
#include "core/Json.h"
#include "screens/BackgroundIndex.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

TEST(BackgroundIndex, NamesAreReadAndWhatIsNoNameIsSkipped) {
    struct Case {
        std::string text;
        Names names;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {R"(["1.xml", "2.xml"])", {"1.xml", "2.xml"}, ""},
        {R"(["1.xml", 7, {"a": [1]}])", {"1.xml"}, "index.json: {\"a\":[1]} is no background name, skipped"},
        {R"({"1": "1.xml"})", {}, "Can't open or parse: index.json [not an array of background names]"},
        {R"(["1.xml")", {}, "Can't open or parse: index.json [[json.exception.parse_error.101]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vorn::test::LogCapture log;
        EXPECT_EQ(readBackgroundIndex(c.text, "index.json"), c.names);
        if (*c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << log.text();
        } else {
            EXPECT_EQ(log.text(), "");
        }
    }
}

// A name nested past the JSON bound refuses the whole list: writing it into
// the log line that skips it recursed once per level, and a name 10,000 deep
// overflowed the stack when the editor opened.
TEST(BackgroundIndex, ANameNestedPastTheBoundRefusesTheList) {
    // The list is the first level of the nesting.
    const auto nested = [](int levels) {
        const auto n = static_cast<std::size_t>(levels - 1);
        return "[\"1.xml\", " + std::string(n, '[') + std::string(n, ']') + "]";
    };
    struct Case {
        int levels;
        Names names;
        const char* logged;
    };
    for (const Case& c : {Case{vorn::maxJsonDepth, {"1.xml"}, "is no background name, skipped"},
                          Case{vorn::maxJsonDepth + 1, {}, "Can't open or parse: index.json [values nested too deep]"},
                          Case{10000, {}, "Can't open or parse: index.json [values nested too deep]"}}) {
        SCOPED_TRACE(c.levels);
        vorn::test::LogCapture log;
        EXPECT_EQ(readBackgroundIndex(nested(c.levels), "index.json"), c.names);
        EXPECT_EQ(log.count(c.logged), 1) << log.text().substr(0, 500);
    }
}

} // namespace
