/*
 * Pins down how vorn::Value behaves for each stored type: what every conversion and container
 * operation gives or throws, how text parses into numbers and booleans, how reals truncate and
 * saturate into integers, and when two values are equal. outcome turns a caught exception into
 * "kind:message" text, so each table cell compares as one string. Further tests check that tryAs
 * matches the throwing conversions, with or without a StrictNumbers scope. Others check that
 * copies and assignments are deep even when the source lives inside the target, and that the
 * shared Value::null returned by failed lookups stays NIL whatever is written through it.
 */
#include "core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vorn::Value;

// What an operation gave, as text: its result, or the kind and text of
// what it threw. "null" marks a reference to the shared NIL itself.
std::string outcome(const std::function<std::string()>& operation) {
    // Only these three exception types are turned into text; any other escapes and fails the test.
    // invalid_argument and out_of_range are not runtime_error, so each keeps its own prefix.
    try {
        return operation();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument:") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range:") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error:") + e.what();
    }
}

// %.17g prints a double to its last stored digit: -2.7 prints as "-2.7000000000000002".
std::string text(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// %.9g does the same for a float: -2.7 as a float prints "-2.70000005", which is how the table
// tells asFloat from asDouble apart.
std::string text(float v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

// Compares addresses, not contents: a reference to the shared NIL prints "null", while a separate
// value that is NIL prints "".
std::string refText(const Value& v) {
    return &v == &Value::null ? "null" : v.toString();
}

Value makeArray() {
    Value v(Value::ARRAY);
    v.push_back(1);
    v.push_back("a");
    return v;
}

Value makeDict() {
    Value v(Value::DICT);
    // set takes the value first and the key second, so this stores 1 under "k" and prints "{k:1}".
    v.set(1, "k");
    return v;
}

const std::string kType = "runtime_error:incorrect type";

} // namespace

// One row per stored type, one column per operation: every cell is either
// the result or the error the value gives.
TEST(Value, TypeByOperationTable) {
    using Op = std::function<std::string(Value&)>;
    // Each operation gets a fresh value. Those that change it return the value's text after the
    // change, so a cell also shows what was written.
    const std::vector<std::pair<std::string, Op>> operations = {
        {"asFloat", [](Value& v) { return text(v.asFloat()); }},
        {"asDouble", [](Value& v) { return text(v.asDouble()); }},
        {"asInt", [](Value& v) { return std::to_string(v.asInt()); }},
        {"asLong", [](Value& v) { return std::to_string(v.asLong()); }},
        {"asLongLong", [](Value& v) { return std::to_string(v.asLongLong()); }},
        {"asBool", [](Value& v) { return std::string(v.asBool() ? "true" : "false"); }},
        {"toString", [](Value& v) { return v.toString(); }},
        {"size", [](Value& v) { return std::to_string(v.size()); }},
        {"keys", [](Value& v) { return std::to_string(v.keys().size()); }},
        {"at(0)", [](Value& v) { return refText(v.at(0)); }},
        {"get(k)", [](Value& v) { return refText(v.get("k")); }},
        {"set(2,k)",
         [](Value& v) {
             // set returns a reference to what it stored. On NIL that reference is the shared null
             // and the value stays empty, giving "null ". On the dict, key k is overwritten,
             // giving "2 {k:2}".
             const std::string stored = refText(v.set(2, "k"));
             return stored + " " + v.toString();
         }},
        {"erase(k)", [](Value& v) { v.erase("k"); return v.toString(); }},
        {"push_back(x)", [](Value& v) { v.push_back("x"); return v.toString(); }},
    };
    struct Row {
        std::string name;
        std::function<Value()> make;
        std::vector<std::string> expected;
    };
    // Worked cells: the INTEGER 2^32+5 gives 5 from asInt and asLong but 4294967301 from
    // asLongLong. "12abc" converts to 12 from its leading digits. NIL answers every operation
    // without throwing, while each non-container type throws kType from the container operations.
    const std::vector<Row> rows = {
        {"NIL", [] { return Value(); },
         {"0", "0", "0", "0", "0", "false", "", "0", "0", "null", "null", "null ", "", ""}},
        {"STRING 12abc", [] { return Value("12abc"); },
         {"12", "12", "12", "12", "12", "true", "12abc", kType, kType, kType, kType, kType, kType, kType}},
        {"REAL -2.7", [] { return Value(-2.7); },
         {"-2.70000005", "-2.7000000000000002", "-2", "-2", "-2", "true", "-2.700000", kType, kType, kType, kType,
          kType, kType, kType}},
        {"INTEGER 2^32+5", [] { return Value(4294967301LL); },
         {"4.2949673e+09", "4294967301", "5", "5", "4294967301", "true", "4294967301", kType, kType, kType, kType,
          kType, kType, kType}},
        {"BOOL true", [] { return Value(true); },
         {"1", "1", "1", "1", "1", "true", "1", kType, kType, kType, kType, kType, kType, kType}},
        {"DATE", [] { return Value(Value::DATE); },
         {"0", "0", "0", "0", "0", "false", "", kType, kType, kType, kType, kType, kType, kType}},
        {"DATA", [] { return Value(Value::DATA); },
         {"0", "0", "0", "0", "0", "false", "", kType, kType, kType, kType, kType, kType, kType}},
        {"ARRAY [1, a]", makeArray,
         {kType, kType, kType, kType, kType, kType, "[1, a]", "2", kType, "1", kType, kType, kType, "[1, a, x]"}},
        {"DICT {k:1}", makeDict,
         {kType, kType, kType, kType, kType, kType, "{k:1}", kType, "1", kType, "1", "2 {k:2}", "{}", kType}},
    };
    for (const auto& row : rows) {
        // A row of the wrong length fails at once instead of lining its cells up against the wrong
        // operations.
        ASSERT_EQ(row.expected.size(), operations.size()) << row.name;
        for (size_t i = 0; i < operations.size(); ++i) {
            // A new value for each cell, since set, erase and push_back change it and would leak
            // into the next column.
            Value v = row.make();
            EXPECT_EQ(outcome([&] { return operations[i].second(v); }), row.expected[i])
                << row.name << " " << operations[i].first;
        }
    }
    EXPECT_TRUE(Value::null.isNil());
}

TEST(Value, TextParsesLikeTheStandardConversions) {
    struct Case {
        std::string text;
        std::function<std::string(const Value&)> convert;
        std::string expected;
    };
    auto asInt = [](const Value& v) { return std::to_string(v.asInt()); };
    auto asLong = [](const Value& v) { return std::to_string(v.asLong()); };
    auto asLongLong = [](const Value& v) { return std::to_string(v.asLongLong()); };
    auto asFloat = [](const Value& v) { return text(v.asFloat()); };
    auto asDouble = [](const Value& v) { return text(v.asDouble()); };
    // Worked cases: "2147483648" overflows asInt yet fits asLongLong. "0x10" reads as hexadecimal
    // 16 for asDouble. "1e3xyz" stops at the letters and gives 1000. "1e39" exceeds float's range,
    // while only something like "1e999" overflows a double.
    const std::vector<Case> cases = {
        {"12abc", asInt, "12"},
        {"  -7 ", asInt, "-7"},
        {"+3", asLong, "3"},
        {"abc", asInt, "invalid_argument:stoi"},
        {"", asLong, "invalid_argument:stol"},
        {"x1", asLongLong, "invalid_argument:stoll"},
        {"2147483647", asInt, "2147483647"},
        {"2147483648", asInt, "out_of_range:stoi"},
        {"-2147483649", asLong, "out_of_range:stol"},
        {"2147483648", asLongLong, "2147483648"},
        {"99999999999999999999", asLongLong, "out_of_range:stoll"},
        {"0x10", asDouble, "16"},
        {"1e3xyz", asDouble, "1000"},
        {"nan", asFloat, "nan"},
        {"1e999", asDouble, "out_of_range:stod"},
        {"1e39", asFloat, "out_of_range:stof"},
        {"pi", asFloat, "invalid_argument:stof"},
        {".", asDouble, "invalid_argument:stod"},
    };
    for (const auto& c : cases) {
        const Value v(c.text);
        EXPECT_EQ(outcome([&] { return c.convert(v); }), c.expected) << "'" << c.text << "'";
    }
}

namespace {

// Runs the throwing conversion, taking any std::exception as no value. tryAs<T> must agree on
// whether there is a value and, when there is, on what it is.
template <typename T>
void expectTheConversionWithoutItsExceptions(const Value& v, T (Value::*convert)() const, const char* name) {
    std::optional<T> expected;
    try {
        expected = (v.*convert)();
    } catch (const std::exception&) {
    }
    const std::optional<T> got = v.tryAs<T>();
    ASSERT_EQ(got.has_value(), expected.has_value()) << name << " of \"" << v.toString() << "\"";
    if (got) {
        // NaN is what the conversion gave when both are NaN.
        EXPECT_TRUE(*got == *expected || (*got != *got && *expected != *expected)) << name << " of " << v.toString();
    }
}

} // namespace

// Nothing exactly where the conversion throws, else what it gives: for
// every kind of value and text of every shape, strict or not.
TEST(Value, TryAsIsTheConversionWithoutItsExceptions) {
    const std::vector<Value> values = {Value(),
                                       Value("12abc"),
                                       Value("  -7 "),
                                       Value("abc"),
                                       Value(""),
                                       Value("2147483648"),
                                       Value("-2147483649"),
                                       Value("99999999999999999999"),
                                       Value("1e999"),
                                       Value("1e39"),
                                       Value("nan"),
                                       Value(-2.7),
                                       Value(std::numeric_limits<double>::infinity()),
                                       Value(std::nan("")),
                                       Value(4294967301LL),
                                       Value(true),
                                       Value(Value::DATE),
                                       Value(Value::DATA),
                                       makeArray(),
                                       makeDict()};
    for (const bool strict : {false, true}) {
        // StrictNumbers works as a scope: emplacing it makes the second pass strict, and it ends
        // with that pass because the optional lives inside the loop body.
        std::optional<Value::StrictNumbers> scope;
        if (strict) scope.emplace();
        for (const Value& v : values) {
            SCOPED_TRACE(strict ? "strict" : "lenient");
            expectTheConversionWithoutItsExceptions<float>(v, &Value::asFloat, "float");
            expectTheConversionWithoutItsExceptions<double>(v, &Value::asDouble, "double");
            expectTheConversionWithoutItsExceptions<std::int32_t>(v, &Value::asInt, "int32");
            expectTheConversionWithoutItsExceptions<long long>(v, &Value::asLongLong, "long long");
            expectTheConversionWithoutItsExceptions<bool>(v, &Value::asBool, "bool");
        }
    }
    // Spot checks, so that the comparison above cannot pass on a conversion gone wrong in both.
    EXPECT_EQ(Value("abc").tryAs<long long>(), std::nullopt);
    EXPECT_EQ(makeDict().tryAs<bool>(), std::nullopt);
    EXPECT_EQ(Value("12abc").tryAs<long long>(), 12);
    // Infinity saturates to the largest long long rather than giving no value.
    EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).tryAs<long long>(), std::numeric_limits<long long>::max());
    const Value::StrictNumbers strict;
    // Inside the strict scope, the trailing letters make "12abc" give nothing, where lenient
    // parsing gave 12.
    EXPECT_EQ(Value("12abc").tryAs<std::int32_t>(), std::nullopt);
}

TEST(Value, TextToBool) {
    // In these lists a numeric text is judged by its integer reading. "0.5", "0.9" and "-0" are
    // false, while " 5" with its leading blank is true. "99999999999999999999" is true although it
    // overflows every integer type. Among the words, "on" is false.
    for (const char* yes : {"True", "yes", "Yes", "t", "Y", "-1", "2", " 5", "99999999999999999999"}) {
        EXPECT_TRUE(Value(yes).asBool()) << yes;
    }
    for (const char* no : {"", "false", "no", "0", "0.5", "0.9", "on", " ", "-0"}) {
        EXPECT_FALSE(Value(no).asBool()) << no;
    }
}

TEST(Value, RealToIntegerTruncatesAndSaturates) {
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    constexpr auto i64max = std::numeric_limits<long long>::max();
    constexpr auto i64min = std::numeric_limits<long long>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double real;
        std::int32_t asInt;
        long long asLongLong;
    };
    // Reals truncate toward zero and saturate at the target's bounds, and NaN gives 0. For
    // example, 2147483648.0 gives int32 max from asInt but 2147483648 from asLongLong. asLong is
    // expected to saturate exactly as asInt does.
    const std::vector<Case> cases = {
        {2.7, 2, 2},
        {-2.7, -2, -2},
        {2147483647.9, i32max, 2147483647},
        {2147483648.0, i32max, 2147483648LL},
        {-2147483648.9, i32min, -2147483648LL},
        {-2147483649.0, i32min, -2147483649LL},
        {9.3e18, i32max, i64max},
        {-9.3e18, i32min, i64min},
        {1e300, i32max, i64max},
        {-inf, i32min, i64min},
        {nan, 0, 0},
    };
    for (const auto& c : cases) {
        const Value v(c.real);
        EXPECT_EQ(v.asInt(), c.asInt) << c.real;
        EXPECT_EQ(v.asLong(), c.asInt) << c.real;
        EXPECT_EQ(v.asLongLong(), c.asLongLong) << c.real;
    }
    // Beyond float range, asFloat gives infinity rather than float's largest value.
    EXPECT_EQ(Value(1e300).asFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Value(-1e300).asFloat(), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Value(nan).asFloat()));
    EXPECT_TRUE(Value(nan).asBool());
    EXPECT_EQ(Value(0.5).toString(), "0.500000");
    // A REAL prints with six decimals and no exponent, so 1e20 prints all its integer digits.
    EXPECT_EQ(Value(1e20).toString(), "100000000000000000000.000000");
}

TEST(Value, ConstructionKeepsTheNumberAndPicksTheType) {
    EXPECT_EQ(Value(-1).type(), Value::INTEGER);
    EXPECT_EQ(Value(-1).asLongLong(), -1);
    // The unsigned value is kept, not wrapped to -1.
    EXPECT_EQ(Value(4294967295u).asLongLong(), 4294967295LL);
    EXPECT_EQ(Value(-5L).asLongLong(), -5);
    EXPECT_EQ(Value(0.1f).type(), Value::REAL);
    EXPECT_EQ(Value(0.1f).asDouble(), static_cast<double>(0.1f));
    // A null char pointer gives an empty STRING, not NIL.
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).type(), Value::STRING);
    EXPECT_EQ(Value(static_cast<const char*>(nullptr)).toString(), "");
    // The zero byte is kept, so all three bytes survive.
    EXPECT_EQ(Value(std::string("a\0b", 3)).toString().size(), 3u);
    EXPECT_EQ(Value(false).type(), Value::BOOL);

    // Each type's default value and how it prints.
    const std::vector<std::pair<Value::Type, std::string>> defaults = {
        {Value::NIL, ""}, {Value::STRING, ""}, {Value::REAL, "0.000000"}, {Value::INTEGER, "0"},
        {Value::BOOL, "0"}, {Value::DATE, ""}, {Value::DATA, ""}, {Value::ARRAY, "[]"}, {Value::DICT, "{}"},
    };
    for (const auto& [type, string] : defaults) {
        const Value v(type);
        EXPECT_EQ(v.type(), type);
        EXPECT_EQ(v.toString(), string) << type;
        // isSet is false only for NIL.
        EXPECT_EQ(v.isSet(), type != Value::NIL);
    }
    // An unknown type number falls back to NIL.
    EXPECT_EQ(Value(static_cast<Value::Type>(42)).type(), Value::NIL);
}

TEST(Value, Equality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Value array = makeArray();
    struct Case {
        Value a, b;
        bool equal;
    };
    // Equality needs the same type and an equal scalar: 5 and 5.0 differ, 5 and 5LL match, true
    // and 1 differ. NaN is unequal to itself. DATE, DATA, ARRAY and DICT values are never equal,
    // not even a value to itself, as checked below. NIL and "" differ, and embedded zero bytes
    // take part.
    const std::vector<Case> cases = {
        {Value(), Value(), true},
        {Value(5), Value(5.0), false},
        {Value(5), Value(5LL), true},
        {Value(4294967301LL), Value(5), false},
        {Value(true), Value(true), true},
        {Value(true), Value(1), false},
        {Value(0.5), Value(0.5), true},
        {Value(nan), Value(nan), false},
        {Value("ab"), Value("ab"), true},
        {Value(std::string("a\0b", 3)), Value(std::string("a\0c", 3)), false},
        {Value("a"), Value(std::string("a\0", 2)), false},
        {Value(Value::DATE), Value(Value::DATE), false},
        {Value(Value::DATA), Value(Value::DATA), false},
        {makeArray(), makeArray(), false},
        {Value(Value::DICT), Value(Value::DICT), false},
        {Value(), Value(""), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.toString() << " vs " << c.b.toString();
        // != must be the exact negation of == in every row.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    EXPECT_FALSE(array == array);
}

TEST(Value, CopiesAreDeepAndIndependent) {
    Value source(Value::DICT);
    Value list(Value::ARRAY);
    list.push_back("x");
    // Stores the list under "list", and the next line stores "name" under "who".
    source.set(list, "list");
    source.set("name", "who");

    // The copy owns its own nested list, so writing to it leaves source unchanged. Keys print in
    // ascending order in these expectations.
    Value copy(source);
    copy.get("list").push_back("y");
    copy.get("list").at(0) = "changed";
    copy.set("other", "who");
    EXPECT_EQ(source.toString(), "{list:[x], who:name}");
    EXPECT_EQ(copy.toString(), "{list:[changed, y], who:other}");

    Value assigned("text");
    // Assignment replaces the STRING with the DICT and copies deeply, as the copy constructor
    // does.
    assigned = source;
    EXPECT_EQ(assigned.type(), Value::DICT);
    assigned.get("list").push_back("z");
    EXPECT_EQ(source.toString(), "{list:[x], who:name}");
}

TEST(Value, AssigningAnArrayToAStringValue) {
    Value target("text");
    Value array = makeArray();
    target = array;
    EXPECT_EQ(target.type(), Value::ARRAY);
    target.at(0) = 99;
    target.push_back(true);
    EXPECT_EQ(array.toString(), "[1, a]");
    EXPECT_EQ(target.toString(), "[99, a, 1]");
    // target holds three elements, so index 3 is one past the end and throws std::out_of_range.
    EXPECT_THROW(target.at(3), std::out_of_range);
}

TEST(Value, SharedNilCannotBeChangedThroughFailedLookups) {
    Value dict = makeDict();
    // A missing key returns the shared null by reference.
    Value& absent = dict.get("absent");
    ASSERT_EQ(&absent, &Value::null);
    // Every write below goes through that reference. None may change it, or later failed lookups
    // would return the written value.
    absent = Value("boom");
    absent = makeDict();
    absent.set(1, "k");
    absent.push_back(1);
    absent.erase("k");
    absent.get("x") = 5;
    absent.at(3) = 5;
    Value::null = std::move(dict);
    EXPECT_EQ(dict.toString(), "{k:1}") << "a move into the shared NIL takes nothing";
    // Moving out of the shared null, by construction or by assignment, must leave it NIL.
    Value taken(std::move(Value::null));
    Value other;
    other = std::move(Value::null);

    EXPECT_TRUE(Value::null.isNil());
    EXPECT_EQ(Value::null.toString(), "");
    EXPECT_TRUE(Value().get("anything").isNil());
    EXPECT_TRUE(Value(Value::DICT).get("anything").isNil());
    Value nil;
    // set on a NIL value stores nothing and returns the shared null.
    EXPECT_EQ(&nil.set(1, "k"), &Value::null);
    EXPECT_TRUE(nil.isNil());
}

TEST(Value, SelfAndOwnElementAssignment) {
    Value v = makeArray();
    Value& alias = v;
    // Assigning or moving a value onto itself keeps its content.
    v = alias;
    EXPECT_EQ(v.toString(), "[1, a]");
    v = std::move(alias);
    EXPECT_EQ(v.toString(), "[1, a]");

    Value nested(Value::ARRAY);
    nested.push_back(makeArray());
    nested.push_back(3);
    // The element must be read before the old array is released, which gives "[1, a]".
    nested = nested.at(0); // the source lives inside the holder being replaced
    EXPECT_EQ(nested.toString(), "[1, a]");

    Value moved(Value::ARRAY);
    moved.push_back(makeDict());
    // Moving from its own element leaves the value as that element.
    moved = std::move(moved.at(0));
    EXPECT_EQ(moved.toString(), "{k:1}");

    Value outer = makeArray();
    // The element gets the container as it was before this assignment, not a container holding
    // itself.
    outer.at(0) = outer; // an element becomes a copy of its container
    EXPECT_EQ(outer.toString(), "[[1, a], a]");

    Value dict = makeDict();
    // The stored copy is the dict before "self" was added, so "self" holds only k. Storing self's
    // own value back under "self" leaves it unchanged.
    dict.set(dict, "self");
    dict.set(dict.get("k"), "copy");
    EXPECT_EQ(dict.toString(), "{copy:1, k:1, self:{k:1}}");
    dict.set(dict.get("self"), "self");
    EXPECT_EQ(dict.toString(), "{copy:1, k:1, self:{k:1}}");

    Value list(Value::ARRAY);
    // The argument refers into the array that push_back grows; the test expects each push to store
    // 0.
    for (int i = 0; i < 4; ++i) list.push_back(list.size() == 0 ? Value(i) : list.at(0));
    // Appending the list to itself stores the four-element list as it was before the push.
    list.push_back(list);
    EXPECT_EQ(list.toString(), "[0, 0, 0, 0, [0, 0, 0, 0]]");
}
