/*
 * Checks the TOON reader in three ways: small inputs against the JSON they stand for, broken
 * inputs against their exact error message, and JSON documents that go through ToonWriter and
 * back. Values are compared as compact JSON after parsing, so spacing and the spelling of escapes
 * do not count. Nesting is tested on both sides of its limit: one level too many must give an
 * error, and a document that just fits must be read in full.
 */
#include <gtest/gtest.h>

#include <string>

#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ToonWriter.h"

using Korvane::Cli::Input::ToonFormatError;
using Korvane::Cli::Input::ToonReader;
using Korvane::Cli::Json::Parse;
using Korvane::Cli::Json::ToCompact;
using Korvane::Cli::Output::ToonWriter;

namespace {

// The reader's output in compact form, so that expectations stay on one line.
std::string Read(const std::string& toon) {
    // Parse also proves that the reader's output is valid JSON; if it is not, the exception
    // reaches the calling test.
    return ToCompact(Parse(ToonReader::ToJson(toon)));
}

// Catches only the reader's own error type, so any other exception fails the test. Input that is
// accepted gives "no error", which matches no expected message.
std::string ErrorOf(const std::string& toon) {
    try {
        ToonReader::ToJson(toon);
    } catch (const ToonFormatError& error) {
        return error.what();
    }
    return "no error";
}

// The second member holds the expected JSON in one test and the expected error message in another.
struct ReadCase {
    const char* toon;
    const char* json;
};

TEST(ToonReader, ReadsEveryConstruct) {
    // Where a key comes twice, the later line wins: "a.b: 1", "a.c: 2", "a: 3" gives {"a":3}, and
    // "a: 1", "a.b: 2" gives {"a":{"b":2}}, while paths that share a parent are merged. A column
    // named twice keeps its first place but takes the last value, so the row 1,2,3 under {a,b,a}
    // reads as a=3, b=2. In a table a line such as "-5,x" is a row, not a list item. Twenty nines
    // come back as 100000000000000000000, the nearest double, and half a surrogate pair becomes
    // U+FFFD.
    const ReadCase cases[] = {
        {"", "{}"},
        {"  \n\t\n", "{}"},
        {"null", "null"},
        {"42", "42"},
        {"\"a:b\"", R"("a:b")"},
        {"a.b: 1\na.c: 2", R"({"a":{"b":1,"c":2}})"},
        {"a.b: 1\na.c: 2\na: 3", R"({"a":3})"},
        {"a: 1\na.b: 2", R"({"a":{"b":2}})"},
        {"a:\n  b: 1\na.c: 2", R"({"a":{"b":1,"c":2}})"},
        {"\"a.b\".c: 1", R"({"a.b":{"c":1}})"},
        {"a: 1\r\nb: x y \r\n", R"({"a":1,"b":"x y"})"},
        // Indentation: three blanks are depth 1, a tab is content.
        {"a:\n   b: 1", R"({"a":{"b":1}})"},
        {"a:\n\tb: 1", R"({"a":{},"b":1})"},
        {"  a: 1", "{}"},
        {"a: 1\n- ignored\n  x", R"({"a":1})"},
        // Arrays.
        {"[]", "[]"},
        {"a: []", R"({"a":[]})"},
        {"[0]:", "[]"},
        {"a[2]: 1,x", R"({"a":[1,"x"]})"},
        {"[2|]{\"x y\"|z}:\n  1|a b\n  2|\"c|d\"", R"([{"x y":1,"z":"a b"},{"x y":2,"z":"c|d"}])"},
        {"[2\t]: a\tb", R"(["a","b"])"},
        {"[2]{a}: 1,2", "[1,2]"},
        {"[1]{a,b,a}:\n  1,2,3", R"([{"a":3,"b":2}])"},
        {"[2]{a,b}:\n  -5,x\n  -1.5,\"-y\"", R"([{"a":-5,"b":"x"},{"a":-1.5,"b":"-y"}])"},
        {"t[1]{a}:\n  1\nn: 2", R"({"t":[{"a":1}],"n":2})"},
        // List items.
        {"[1]:\n  - 5", "[5]"},
        {"[1]:\n  - x: 1\n    y: 2", R"([{"x":1,"y":2}])"},
        {"[3]:\n  - [2]: a,b\n  - []\n  -", R"([["a","b"],[],{}])"},
        {"[1]:\n  - [1]:\n      - [1]: 1", "[[[1]]]"},
        {"[2]:\n  - t[1]{a}:\n      -1\n    n: 1\n  - - x", R"([{"t":[{"a":-1}],"n":1},"- x"])"},
        // Scalars and quoting.
        {"a: 007\nb: +5\nc: 1e3\nd: 1.0\ne: TRUE\nf: -0.5\ng: .5",
         R"({"a":7,"b":5,"c":1000,"d":1,"e":"TRUE","f":-0.5,"g":0.5})"},
        {"a: 99999999999999999999\nb: 1e-400", R"({"a":100000000000000000000,"b":0})"},
        {"a:  \"NaN\" \nb: null\nc: true", R"({"a":"NaN","b":null,"c":true})"},
        {R"(a: "q\"b\\c\nd\te\rf\x")", R"({"a":"q\"b\\c\nd\te\rfx"})"},
        {R"(a: "unterminated)", R"({"a":"unterminated"})"},
        {R"(a: "\u12")", R"({"a":"u12"})"},
        {R"(a: "\u00e9\u00C9")", R"({"a":"éÉ"})"},
        {R"(a: "\ud83d\ude00")", R"({"a":"😀"})"},
        {R"(a: "\ud83d x\ude00")", R"({"a":"\uFFFD x\uFFFD"})"},
        {R"("a\":b": 1)", R"({"a\":b":1})"},
        {R"([2]: "a,b","c\",d")", R"(["a,b","c\",d"])"},
    };
    for (const auto& c : cases) {
        // Caught for each case, so that an exception names its input and the remaining cases still
        // run.
        try {
            EXPECT_EQ(Read(c.toon), ToCompact(Parse(c.json))) << c.toon;
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.toon << ": " << error.what();
        }
    }
}

TEST(ToonReader, MalformedInputGivesItsMessage) {
    // A line "- 2" ends a table, and the declared count then decides the message: with [1] the
    // table is complete and the line is trailing content, with [2] a row is missing. A number too
    // large for a double is refused, although one too small, such as 1e-400, reads as 0. The byte
    // E9 alone is Latin-1, and C0 AF is an overlong form of "/"; neither is valid UTF-8, and the
    // message names the line it stands on.
    const ReadCase cases[] = {
        {"[1]: 1\nx: 2", "Invalid TOON: Unexpected trailing content after root array"},
        {"[]\nx", "Invalid TOON: Array header missing ':': []"},
        {"1\n2", "Invalid TOON: Multiple root primitives"},
        {"[1]{a,b}:\n  1", "Invalid TOON: Row has 1 value(s) but header declares 2 field(s)"},
        {"[3]: a,b", "Invalid TOON: Array declares 3 item(s) but 2 were found"},
        {"[1]{a}:\n  1\n  - 2", "Invalid TOON: Unexpected trailing content after root array"},
        {"[2]{a}:\n  1\n  - 2", "Invalid TOON: Array declares 2 item(s) but 1 were found"},
        {"[1]:\n  -x", "Invalid TOON: Malformed list item: -x"},
        {"[2: a", "Invalid TOON: Malformed array header: [2: a"},
        {"[1]{a,b:\n  1,2", "Invalid TOON: Malformed tabular header: [1]{a,b:"},
        {"a[2] 1,2", "Invalid TOON: Array header missing ':': [2] 1,2"},
        {"[2,]: a,b", "Unknown delimiter in array header: [2,]"},
        {"k[ 1]: a", "Unknown delimiter in array header: [ 1]"},
        {"[99999999999]: 1", "Invalid TOON: Array count is too large: 99999999999"},
        {R"(a: "\uzz12")", "Invalid TOON: a \\u escape needs four hexadecimal digits"},
        {R"(a: "\u-123")", "Invalid TOON: a \\u escape needs four hexadecimal digits"},
        {"a: NaN", "Invalid TOON: NaN is not a finite number, which JSON cannot hold"},
        {"[2]: 1,-infinity", "Invalid TOON: -infinity is not a finite number, which JSON cannot hold"},
        {"1e400", "Invalid TOON: 1e400 is not a finite number, which JSON cannot hold"},
        {"a: 1\nb: caf\xE9", "Invalid TOON: line 2 is not valid UTF-8"},
        {"a: \"\xC0\xAF\"", "Invalid TOON: line 1 is not valid UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.toon), c.json) << c.toon;
}

TEST(ToonReader, DeepInputIsRefusedNotACrash) {
    std::string nested;
    // Each key is indented two blanks more than its parent, which makes 300 levels against a limit
    // of 256.
    for (int depth = 0; depth < 300; ++depth) nested += std::string(depth * 2, ' ') + "a:\n";
    EXPECT_EQ(ErrorOf(nested), "Invalid TOON: nesting deeper than 256 levels");

    std::string path = "a";
    // A dotted path nests without any indentation, so a single line can ask for 100001 levels; the
    // limit has to hold for paths as well.
    for (int i = 0; i < 100000; ++i) path += ".a";
    EXPECT_EQ(ErrorOf(path + ": 1"), "Invalid TOON: nesting deeper than 256 levels");

    std::string lists = "[1]:\n";
    // An array inside a list item has its own items four blanks further in: 2, 6, 10 and so on.
    // With the outermost array this makes 300 levels.
    for (int depth = 1; depth < 300; ++depth) lists += std::string(depth * 4 - 2, ' ') + "- [1]:\n";
    EXPECT_EQ(ErrorOf(lists), "Invalid TOON: nesting deeper than 256 levels");

    // An empty container one level too deep: at the end of a path that fills the levels, or
    // as an item of an array at the last level.
    std::string path255 = "a";
    // Starts from one name and adds 254, as MaxDepth is 256, so the path has 255 names and leaves
    // room for exactly one more level.
    for (int i = 2; i < Korvane::Cli::Json::MaxDepth; ++i) path255 += ".a";
    const std::string path256 = path255 + ".a";
    // In each of these the container at level 257 is easy to miss: the empty object or array after
    // the full path, the item of an array at level 256, or the object that a table row stands for.
    for (const std::string& toon : {path256 + ":", path256 + ": []", path255 + "[1]:\n  -",
                                    path255 + "[1]:\n  - []", path255 + "[1]{x}:\n  1"})
        EXPECT_EQ(ErrorOf(toon), "Invalid TOON: nesting deeper than 256 levels")
            << toon.substr(path255.size());
    // The array at level 256 is still accepted. Each of the 255 objects adds six characters, {"a":
    // and }, and the array [1] adds three, so 1533 in all.
    EXPECT_EQ(Read(path255 + "[1]: 1").size(), 6 * 255 + 3);
}

// The reader's depth guard must let through everything the JSON parser lets through.
TEST(ToonRoundTrip, DocumentsAtTheNestingLimitReadBack) {
    // Repeats the opening text, puts a 1 in the middle and closes as often: two levels of "[" and
    // "]" give [[1]].
    const auto nest = [](const std::string& open, const std::string& close, int levels) {
        std::string json;
        for (int i = 0; i < levels; ++i) json += open;
        json += "1";
        for (int i = 0; i < levels; ++i) json += close;
        return json;
    };
    const int limit = Korvane::Cli::Json::MaxDepth;
    // The extra member "b" makes objects that no single dotted path can express, so nesting by
    // indentation is covered too. The last form opens an array and an object each time, so half
    // the count reaches the same depth.
    for (const std::string& json :
         {nest("[", "]", limit), nest(R"({"a":)", "}", limit), nest(R"({"b":0,"a":)", "}", limit),
          nest(R"([{"b":0,"a":)", "}]", limit / 2)}) {
        const auto original = Parse(json);
        try {
            // The first 24 characters are enough to tell the four forms apart; the whole text
            // would run to hundreds.
            EXPECT_EQ(Read(ToonWriter::Write(original)), ToCompact(original)) << json.substr(0, 24);
        } catch (const std::exception& error) {
            ADD_FAILURE() << json.substr(0, 24) << ": " << error.what();
        }
    }
}

TEST(ToonRoundTrip, OwnOutputReadsBackAsTheSameValue) {
    // Many of these strings look like something else in TOON: "12", "true", "- x", "[x]" or "a:b"
    // must come back as strings, and the key "a.b" must stay one key instead of becoming a path.
    // Others test that {} and [] stay distinct at every position, and that rows starting with a
    // minus sign are not taken for list items.
    const char* documents[] = {
        "{}",
        "[]",
        "null",
        "true",
        "false",
        "0",
        "-5",
        "1.5",
        "9223372036854775807",
        "-9223372036854775808",
        "1e+300",
        R"("text")",
        R"("")",
        R"("-")",
        R"("- x")",
        R"("12")",
        R"("true")",
        R"(" pad ")",
        R"("a:b")",
        R"("[x]")",
        R"("q\"uo:te[")",
        R"("tab\there\r\n")",
        R"("\u0085\u007f\u0001")",
        R"("é ünï 😀")",
        R"(["NaN","nan","-Infinity","1e5","+1","5.",".5","0x1"])",
        R"({"a":{"b":{"c":1}},"d":{"e":{},"f":[]},"g":{"h":1,"i":{"j":[]}}})",
        R"({"first name":1,"a.b":{"c.d":2},"prénom":"x","1x":{"y":[1,2]},"":3,"q\"k:ey[":4,"-k":5,"x y":{"z":{}}})",
        R"([{"n":-5,"s":"-x"},{"n":-1.5,"s":"y"}])",
        R"({"rows":[{"a":-1,"b":"x,y"},{"a":2,"b":null}],"after":true})",
        R"([1,"a",{"x":1,"y":[1,{"z":2}]},[],{},[[1,2],[{"a":1}]],null])",
        R"([[[]],[[1]],[[{"a":{}}]]])",
        R"([{"t":[{"a":-1},{"a":2}],"n":"- no"},{"t":[],"m":{}}])",
        R"([{"a\"b:c":1,"x":[1]},[1],"q\"a:b"])",
        R"({"v":[""," a","a,b","true","-1","x\ny","a|b"]})",
        R"({"a":[{}],"b":[[]],"c":{"d":[{"e":{}}]},"e":{"f":[{}, {"g":{"h":{}}}]}})",
        R"([{"é":1,"_":"ü"},{"é":2,"_":"-"}])",
    };
    for (const char* json : documents) {
        const auto original = Parse(json);
        // Written before the try block, so that both failure messages can show the TOON text that
        // was read.
        const std::string toon = ToonWriter::Write(original);
        try {
            // Compared with the parsed original, not with the source text, so a number or escape
            // may be spelled differently as long as the value is the same.
            EXPECT_EQ(Read(toon), ToCompact(original)) << toon;
        } catch (const std::exception& error) {
            ADD_FAILURE() << json << "\n" << toon << "\n" << error.what();
        }
    }
}

}  // namespace
