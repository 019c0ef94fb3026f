#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"

using namespace Korvane::Cli::Json;

TEST(Json, KeepsMemberOrderDuplicatesAndNumberText) {
    const std::string text = R"({"b":1.50,"a":1e3,"b":-0,"big":123456789012345678901234567890,"x":[true,false,null]})";
    const Value v = Parse(text);
    ASSERT_EQ(v.Members().size(), 5u);
    EXPECT_EQ(v.Members()[0].first, "b");
    EXPECT_EQ(v.Members()[1].first, "a");
    EXPECT_EQ(v.Members()[2].first, "b");
    EXPECT_EQ(ToCompact(v), text);
    EXPECT_EQ(v.Find("b")->Text(), "1.50");
}

TEST(Json, IndentedLayout) {
    const Value v = Parse(R"({"a":[1,{"b":{}}],"c":[],"d":"x"})");
    EXPECT_EQ(ToIndented(v), "{\n  \"a\": [\n    1,\n    {\n      \"b\": {}\n    }\n  ],\n  \"c\": [],\n  \"d\": \"x\"\n}");
    EXPECT_EQ(ToIndented(Parse("[]")), "[]");
    EXPECT_EQ(ToIndented(Parse(" 42 ")), "42");
}

TEST(Json, Escaping) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"it's", R"("it\u0027s")"},
        {"a\"b\\c", R"("a\u0022b\\c")"},
        {"&+<>`\x7F", R"("\u0026\u002B\u003C\u003E\u0060\u007F")"},
        {"\b\t\n\f\r\x01\x1f", R"("\b\t\n\f\r\u0001\u001F")"},
        {"caf\xC3\xA9", R"("caf\u00E9")"},
        {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
        {"bad\xFF", R"("bad\uFFFD")"},
        {"/plain text 123", R"("/plain text 123")"},
    };
    for (const auto& c : cases) {
        std::string out;
        WriteString(out, c.input);
        EXPECT_EQ(out, c.expected) << c.input;
    }
}

TEST(Json, ParsesEscapesIncludingSurrogatePairs) {
    EXPECT_EQ(Parse(R"("\ud83d\ude00 \u00e9 \n")").Text(), "\xF0\x9F\x98\x80 \xC3\xA9 \n");
}

TEST(Json, MalformedInputIsAParseErrorNeverACrash) {
    for (const char* text : {"", "   ", "{", "[1,]", "{\"a\" 1}", "tru", "nul", "01", "1.", "-", "\"abc",
                             "{} {}", "[1] x", "\"\\x\"", "{\"a\":1,}", "\xFF", "[\"\xC3\"]", "NaN", "+1", "\"a\" x", "true false", "1 2", "null,"}) {
        EXPECT_THROW(Parse(text), ParseError) << text;
    }
}

TEST(Json, DepthLimit) {
    EXPECT_NO_THROW(Parse(std::string(MaxDepth, '[') + std::string(MaxDepth, ']')));
    EXPECT_THROW(Parse(std::string(MaxDepth + 1, '[') + std::string(MaxDepth + 1, ']')), ParseError);
    EXPECT_THROW(Parse(std::string(100000, '[')), ParseError);
}

TEST(Json, MutableTree) {
    Value body = Value::Object();
    body.Set("name", Value::String("ACME"));
    body.Set("price", Value::Number(0.1));
    body.Set("count", Value::Number(std::int64_t{-7}));
    body.Set("name", Value::String("Other"));
    EXPECT_EQ(ToCompact(body), R"({"name":"Other","price":0.1,"count":-7})");
    EXPECT_EQ(Value::Number(1e21).Text(), "1e+21");
    EXPECT_THROW(Value::Number(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
}
