/*
 * Checks ParseJsonDocument, which yields a value only if the text is exactly one JSON value within
 * a nesting limit, and an empty optional otherwise. The tests cover strict syntax, the limit for
 * arrays and objects, and what the parsed value preserves: member order and the kind of each
 * number.
 */
#include <string>

#include <gtest/gtest.h>

#include "game/socket/JsonDocument.h"

namespace game {
namespace {

// Nested(3) is "[[[]]]", three containers deep.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJsonDocument, OneValueAndNothingElse) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"a":1})", true},
        {" \r\n\t{\"a\":1}\n ", true},
        {"7", true},
        {"", false},
        {"   ", false},
        {R"({"a":1}{"b":2})", false},
        {R"({"a":1} x)", false},
        {R"({"a":1,})", false},
        {R"({'a':1})", false},
        {R"({"a":1} // note)", false},
        {"[1,2", false},
        {"\"\xff\"", false},  // not UTF-8
        {"1e400", false},     // beyond a double
    };
    for (auto [text, ok] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseJsonDocument(text).has_value(), ok);
    }
}

TEST(ParseJsonDocument, DepthIsBoundedWhileParsing) {
    EXPECT_TRUE(ParseJsonDocument(Nested(64)));
    EXPECT_FALSE(ParseJsonDocument(Nested(65)));
    EXPECT_TRUE(ParseJsonDocument(Nested(3), 3));
    EXPECT_FALSE(ParseJsonDocument(Nested(4), 3));
    // Deep enough to blow the stack of a recursive parser or destructor, and unterminated.
    EXPECT_FALSE(ParseJsonDocument(std::string(2'000'000, '[')));
    std::string objects;
    // Objects count towards the limit just as arrays do: 65 of them are one too many.
    for (int i = 0; i < 65; ++i) objects += "{\"a\":";
    objects += "1" + std::string(65, '}');
    EXPECT_FALSE(ParseJsonDocument(objects));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJsonDocument("[\"" + std::string(100, '[') + "\"]"));
}

// A repeated member keeps its first position but takes the last value, so z stays in front with 4.
// Integers are signed while they fit in 64 signed bits; only the larger u becomes unsigned.
TEST(ParseJsonDocument, KeepsMemberOrderAndIntegerKinds) {
    auto doc = ParseJsonDocument(
        R"({"z":1,"a":{"y":2,"b":3},"z2":9223372036854775807,"u":18446744073709551615,"f":1.0,"z":4})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->dump(), R"({"z":4,"a":{"y":2,"b":3},"z2":9223372036854775807,"u":18446744073709551615,"f":1.0})");
    EXPECT_TRUE((*doc)["z2"].is_number_integer() && !(*doc)["z2"].is_number_unsigned());
    EXPECT_TRUE((*doc)["u"].is_number_unsigned());
    EXPECT_TRUE((*doc)["f"].is_number_float());
}

}  // namespace
}  // namespace game
