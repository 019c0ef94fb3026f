/*
 * Renders JSON with colours on and checks both the escape sequences and the text between them.
 * Colored collects the output in a string; Paint builds the expected form of one token, so
 * expected documents are put together from painted tokens and plain punctuation. StripColours goes
 * the other way and lets coloured output be compared with the plain indented writer. The last
 * tests compare the tree route with the text route, and a large document with an expectation built
 * alongside it.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ColoredJsonRenderer.h"
#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli;
using Output::OutputFormatter;
using Output::OutputTarget;

namespace {

// The false is the noColor argument: colours are written although the target is a string with no
// terminal given.
std::string Colored(std::string_view json) {
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteColoredJson(json, false, out), 0);
    return text;
}

// Removes every ESC [ digits m sequence.
std::string StripColours(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
            // At least one digit and a closing m are required, so a malformed sequence stays in
            // the text and fails the comparison. In ESC[37m{ the scan ends at index 4, the m; i
            // becomes 4, the loop steps to 5, and the brace is kept.
            if (end < text.size() && end > i + 2 && text[end] == 'm') {
                i = end;
                continue;
            }
        }
        plain.push_back(text[i]);
    }
    return plain;
}

constexpr const char* White = "\x1b[37m";
constexpr const char* Blue = "\x1b[34m";
constexpr const char* Green = "\x1b[32m";
constexpr const char* Cyan = "\x1b[36m";
constexpr const char* Yellow = "\x1b[33m";
constexpr const char* Grey = "\x1b[90m";
constexpr const char* Reset = "\x1b[0m";

// Every token carries its own reset, so colons, commas, line breaks and indentation stay outside
// any colour.
std::string Paint(const char* colour, std::string_view token) {
    return colour + std::string(token) + Reset;
}

}  // namespace

TEST(ColoredJson, ColoursEveryTokenByItsKind) {
    EXPECT_EQ(Colored(R"({"name":"x","tags":["a","b"],"n":-1.5e+3,"t":true,"f":false,"z":null})"),
              Paint(White, "{") + "\n  " + Paint(Blue, "\"name\"") + ": " + Paint(Green, "\"x\"") + ",\n  " +
                  Paint(Blue, "\"tags\"") + ": " + Paint(White, "[") + "\n    " + Paint(Green, "\"a\"") +
                  ",\n    " + Paint(Green, "\"b\"") + "\n  " + Paint(White, "]") + ",\n  " +
                  Paint(Blue, "\"n\"") + ": " + Paint(Cyan, "-1.5e+3") + ",\n  " + Paint(Blue, "\"t\"") +
                  ": " + Paint(Yellow, "true") + ",\n  " + Paint(Blue, "\"f\"") + ": " +
                  Paint(Yellow, "false") + ",\n  " + Paint(Blue, "\"z\"") + ": " + Paint(Grey, "null") +
                  "\n" + Paint(White, "}") + "\n");
}

TEST(ColoredJson, NamesInArraysOfObjectsAndEscapedQuotes) {
    const std::string text = Colored(R"([{"id":1},{"id":2,"s":"a\"b\\"}])");
    const std::string name = Paint(Blue, "\"id\"");
    EXPECT_NE(text.find(name), text.rfind(name)) << text;  // both member names are blue
    EXPECT_NE(text.find(Paint(Green, R"("a\u0022b\\")")), std::string::npos) << text;
}

TEST(ColoredJson, StrippedColoursGiveBackTheIndentedJson) {
    // Number texts and duplicate names as they came.
    EXPECT_EQ(StripColours(Colored(R"({"b":1.50,"a":1e3,"b":-0})")),
              "{\n  \"b\": 1.50,\n  \"a\": 1e3,\n  \"b\": -0\n}\n");
    for (const char* json : {R"({"a":[1,{"b":[[],{}]}],"c":"\u00e9 \\ \" x","d":[true,false,null,-0.5E-2]})",
                             "[]", "42", R"("just a string")", R"([{"k:":"v,"},{"":""}])",
                             " \r\n{ \"a\" : [ 1 , { \"b\" : \"c\" } , [ ] ] ,\t\"d\" : { } }\n"}) {
        const std::string text = Colored(json);
        // The indented writer is the reference here, and the final line break is added because
        // JsonToString does not give one.
        EXPECT_EQ(StripColours(text), OutputFormatter::JsonToString(Json::Parse(json), true) + "\n") << json;
    }
}

// A tree (a command's own result) is coloured as the same document received as text.
TEST(ColoredJson, ATreeIsColouredAsItsText) {
    const char* json = R"({"v":"1.0","n":[1,true,null,{"e":{}}],"s":"a\"b"})";
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteScalar(Json::Parse(json), Output::OutputType::ColoredJson, false, out),
              0);
    EXPECT_EQ(text, Colored(json));
}

// Output larger than the blocks it is handed on in, with a string larger than a whole block: no
// token is cut or lost where a block ends.
TEST(ColoredJson, TokensAcrossBlocksAndLargerThanABlock) {
    // 204,800 letters and two quotes make one token of 204,802 bytes.
    const std::string large = "\"" + std::string(200 * 1024, 'x') + "\"";
    std::string json = "[";
    std::string expected = Paint(White, "[");
    for (int id = 0; id < 5000; ++id) {
        // The large string sits in the middle, so output is already pending before it and 2,499
        // small objects must still follow it intact.
        const bool string = id == 2500;
        const std::string value = string ? large : std::to_string(id);
        json.append(id == 0 ? "" : ",").append(R"({"id":)").append(value).append("}");
        // The separator goes in front of every item but the first, both here and in the input, so
        // neither text ends its list with a stray comma.
        expected.append(id == 0 ? "\n  " : ",\n  ").append(Paint(White, "{")).append("\n    ");
        expected.append(Paint(Blue, "\"id\"")).append(": ").append(Paint(string ? Green : Cyan, value));
        expected.append("\n  ").append(Paint(White, "}"));
    }
    json.append("]");
    expected.append("\n").append(Paint(White, "]")).append("\n");
    EXPECT_EQ(Colored(json), expected);
}
