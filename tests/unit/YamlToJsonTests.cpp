#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/json/Json.h"

using Korvane::Cli::Actions::KorvaneActionBase;
using namespace std::string_view_literals;
namespace Json = Korvane::Cli::Json;

namespace {

std::string Convert(const std::string& yaml) {
    return Json::ToCompact(Json::Parse(KorvaneActionBase::YamlToJson(yaml)));
}
// Expected values are written readably and go through the same writer.
std::string Compact(const std::string& json) {
    return Json::ToCompact(Json::Parse(json));
}

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}
std::string TagDirectives(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "%TAG !t" + std::to_string(i) + "! tag:example.com,2000:\n";
    return text;
}

// 262,201 tokens on one line.
const std::string LongItems = Repeat("1, ", 131100) + "1";

// 200 levels, repeated at `levels` levels below the top mapping.
const std::string Deep = std::string(200, '[') + std::string(200, ']');
std::string DeepAliasAt(int levels) {
    return "a: &x " + Deep + "\nb: " + std::string(levels, '[') + "*x" + std::string(levels, ']');
}

struct Case {
    const char* yaml;
    const char* json;
};

TEST(YamlToJson, ConvertsDocumentsAndTypesPlainScalarsByTheirText) {
    const Case cases[] = {
        {"", "{}"},
        {"# only a comment\n\n", "{}"},
        {"~", "{}"},
        {"null", "{}"},
        {"name: ACME", R"({"name":"ACME"})"},
        {"- 1\n- two\n-\n", R"([1,"two",""])"},
        {"a:\nb: ~\nc: Null\nd: NULL", R"({"a":"","b":null,"c":null,"d":null})"},
        {"a: TRUE\nb: false\nc: yes\nd: no\ne: on", R"({"a":true,"b":false,"c":"yes","d":"no","e":"on"})"},
        {"a: 42\nb: -7\nc: +5\nd: 01234\ne: -0", R"({"a":42,"b":-7,"c":5,"d":1234,"e":0})"},
        {"a: 9223372036854775807\nb: -9223372036854775808\nc: 9223372036854775808",
         R"({"a":9223372036854775807,"b":-9223372036854775808,"c":9223372036854775808})"},
        {"a: 1e3\nb: 1.5\nc: -.5\nd: 2.\ne: 1E-2\nf: +0.25e+1",
         R"({"a":1000,"b":1.5,"c":-0.5,"d":2,"e":0.01,"f":2.5})"},
        {"a: 1e-400\nb: 12345678901234567890123", R"({"a":0,"b":1.2345678901234568e+22})"},
        {"a: 1,000\nb: 0x1F\nc: .inf\nd: 1_000\ne: 1e\nf: .\ng: 0o17\nh: inf\ni: +Infinity",
         R"({"a":"1,000","b":"0x1F","c":".inf","d":"1_000","e":"1e","f":".","g":"0o17","h":"inf","i":"+Infinity"})"},
        {"a: |\n   7 \nb: >-\n  2.5", R"({"a":7,"b":2.5})"},
        {"a: !!str 12", R"({"a":12})"},
        {"a: x\n---\nb: y", R"({"a":"x"})"},
        {"z: 1\na: {q: [x, {r: 2}]}", R"({"z":1,"a":{"q":["x",{"r":2}]}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.yaml), Compact(c.json)) << c.yaml;
}

TEST(YamlToJson, TagsAndTheirDirectivesPlayNoPart) {
    const std::string directives = TagDirectives(64);
    EXPECT_EQ(Convert(directives + "--- !t63!x 1"), "1");
    EXPECT_EQ(Convert(directives + "--- [!t0!x \"\\x01\", !!int 2]\n...\n" + directives + "--- 3"),
              R"(["\u0001",2])");
}

TEST(YamlToJson, QuotedScalarsStayStrings) {
    EXPECT_EQ(Convert("zip: \"01234\"\nn: '42'\nt: \"true\"\nz: '~'\nf: \"1.5\"\nk: 'null'\ne: ''"),
              R"({"zip":"01234","n":"42","t":"true","z":"~","f":"1.5","k":"null","e":""})");
    EXPECT_EQ(Convert("\"7\": a\n'1e3': b"), R"({"7":"a","1e3":"b"})");
}

// '' is one quote however many follow each other.
TEST(YamlToJson, SingleQuotedScalarsKeepEveryQuote) {
    const Case cases[] = {
        {"a: 'O''''Brien'", R"({"a":"O''Brien"})"},
        {"a: '''''Q''''yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy'", R"({"a":"''Q''yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy"})"},
        {"'k''''': 'it''s\n  a ''''test''''  \n\n   end  '", R"({"k''":"it's a ''test''\nend  "})"},
        {"- ''''\n- ''", R"(["'",""])"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.yaml), Compact(c.json)) << c.yaml;
}

TEST(YamlToJson, MappingKeys) {
    const Case cases[] = {
        // A key with no text is the empty name.
        {"? \n: x", R"({"":"x"})"},
        // "<<" is an ordinary member, not a merge.
        {"base: &b {x: 1}\nm:\n  <<: *b\n  y: 2", R"({"base":{"x":1},"m":{"<<":{"x":1},"y":2}})"},
        // An aliased key naming the same text as a later key: first position, last value.
        {"k: &k a\n*k : 1\nz: 0\na: 2", R"({"k":"a","a":2,"z":0})"},
        {"~: 1\nnull: 2", R"({"~":1,"null":2})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.yaml), Compact(c.json)) << c.yaml;
}

TEST(YamlToJson, AliasesAreWrittenInFull) {
    EXPECT_EQ(Convert("a: &x {p: 1, q: [2, 3]}\nb: *x\nc: [*x]"),
              R"({"a":{"p":1,"q":[2,3]},"b":{"p":1,"q":[2,3]},"c":[{"p":1,"q":[2,3]}]})");
    const Case cases[] = {
        // A redefined anchor: each alias takes the latest definition before it, also one inside
        // the node that the anchor first named.
        {"a: &x 1\nb: *x\nc: &x 2\nd: *x", R"({"a":1,"b":1,"c":2,"d":2})"},
        {"a: &x [&x 1, *x]\nb: *x", R"({"a":[1,1],"b":1})"},
        // Names that collide inside a repeated mapping are settled in every copy.
        {"base: &b {k: &n a, *n : 1, a: 2}\ncopy: *b", R"({"base":{"k":"a","a":2},"copy":{"k":"a","a":2}})"},
        // A key repeated as a value is typed as a value; a key itself is not.
        {"&k 42: x\ny: *k\nz: *k", R"({"42":"x","y":42,"z":42})"},
        {"&k NaN: x\ny: 1", R"({"NaN":"x","y":1})"},
        {"a: &x 1\nb: &y [*x, *x]\nc: [*y, *y]", R"({"a":1,"b":[1,1],"c":[[1,1],[1,1]]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(c.yaml), Compact(c.json)) << c.yaml;
    // What an alias repeats counts its levels where it is repeated: 1 + 55 + 200.
    EXPECT_EQ(KorvaneActionBase::YamlToJson(DeepAliasAt(55)),
              R"({"a":)" + Deep + R"(,"b":)" + std::string(55, '[') + Deep + std::string(55, ']') + "}");
}

TEST(YamlToJson, FailuresCarryTheReadersMessage) {
    struct Failure {
        std::string yaml;
        const char* message;
    } cases[] = {
        {"a: 1\na: 2", "duplicate key at line 2, column 1"},
        {"\"a\": 1\na: 2", "duplicate key at line 2, column 1"},
        {"1: a\n'1': b", "duplicate key at line 2, column 2"},
        {"x: &k a\ny:\n  *k : 1\n  *k : 2", "duplicate key at line 4, column 4"},
        {"a: [{b: 1, b: 2}]", "duplicate key at line 1, column 12"},
        // JSON member names are text: a collection as a key is refused where it is met.
        {"? [1]\n: x", "a mapping or sequence cannot be a key of a JSON object at line 1, column 3"},
        {"a:\n  b: 1\n  {k: 1}: x",
         "a mapping or sequence cannot be a key of a JSON object at line 3, column 3"},
        {"a: 1\n---\n? [1]\n: x",
         "a mapping or sequence cannot be a key of a JSON object at line 3, column 3"},
        {"s: &s [1]\n? *s\n: y", "a mapping or sequence cannot be a key of a JSON object"},
        {"a: 1\n---\nb: 1\nb: 2", "duplicate key at line 4, column 1"},
        {"a: [1, 2", "at line"},
        {"a: *nope", "unknown anchor 'nope' at line 1, column 5"},
        // An alias names an anchor before it.
        {"a: *x\nb: &x 1", "unknown anchor 'x' at line 1, column 5"},
        // Documents after the first are read and checked too.
        {"a: 1\n---\nb: [", "at line"},
        {"a: 1\n---\nb: *gone", "unknown anchor 'gone' at line 3, column 5"},
        {"? *gone\n: x", "unknown anchor 'gone'"},
        {"name: M\xFCller\ncity: X", "invalid UTF-8 at line 1, column 8"},
        {"\xFF: 1", "invalid UTF-8 at line 1, column 1"},
        {"a: 1\nb: \xC3", "invalid UTF-8 at line 2, column 4"},
        {std::string("a: b\n\0c: 1"sv), "invalid character U+0000 at line 2, column 1"},
        {"a: \xC3\x28", "invalid UTF-8 at line 1, column 4"},
        // A byte-order mark of UTF-16 does not make the text UTF-16.
        {"\xFF\xFE"
         "a: 1",
         "invalid UTF-8 at line 1, column 1"},
        // Control characters are no text of YAML; escaped in double quotes they are.
        {"a: \x1B[2J\x1B[H", "invalid character U+001B at line 1, column 4"},
        {"a: \"\xC3\xA9\r\n\x7F\"", "invalid character U+007F at line 2, column 1"},
        // A document of a few dozen tag directives at the most: the reader's work grows with their square.
        {TagDirectives(65) + "--- 1", "a document has more than 64 %TAG directives at line 65, column 1"},
        {"a: NaN", "'NaN' is not a finite number and cannot be written as JSON at line 1, column 4"},
        {"a: [nan]", "'nan' is not a finite number"},
        {"a: Infinity", "not a finite number"},
        {"a: -INFINITY", "not a finite number"},
        {"a: 1e400", "not a finite number"},
        {"a: -1e99999999999999999999999", "not a finite number"},
        {"a: &x [*x]", "deeper than 256 levels"},
        {DeepAliasAt(56), "YAML aliases nest the document deeper than 256 levels"},
        {"a: &a [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
         "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
         "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
         "g: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]",
         "YAML aliases expand to more than 4194304 bytes"},
        // Few nodes, long texts: the bound counts bytes.
        {"a: &a " + std::string(1000, 'x') +
             "\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
             "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, "
             "*c]\n"
             "e: [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]",
         "YAML aliases expand to more than 4194304 bytes"},
        // Refused where the level past the bound opens.
        {std::string(300, '['), "the document nests deeper than 256 levels at line 1, column 257"},
        // Brackets in quoted scalars and comments do not count; an apostrophe in plain text hides none.
        {"a: it's\nb: " + std::string(300, '['),
         "the document nests deeper than 256 levels at line 2, column 259"},
        // Block levels and flow levels together.
        {"a:\n  b: " + std::string(255, '[') + std::string(255, ']'),
         "the document nests deeper than 256 levels"},
        {"a:\n  " + std::string(100000, '['),
         "the document nests deeper than 256 levels at line 2, column 258"},
        // Not indented, that line is a key of the top mapping, which must end by its 1024th
        // character.
        {"a:\n" + std::string(100000, '['),
         "could not find expected ':' at line 2, column 1026 (while scanning a simple key at line 2, column "
         "1)"},
        // The reader takes no empty key without "?".
        {": x", "did not find expected key at line 1, column 1"},
        // Of several faults: a collection key or too deep a nesting at once, then the reader's
        // faults of each document in turn, then what stops the conversion.
        {"a: NaN\nb: 1\na: 2", "duplicate key at line 3, column 1"},
        {"a: *nope\n---\nb: [", "unknown anchor 'nope' at line 1, column 5"},
        {"a: 1\na: 2\n---\nb: [", "duplicate key at line 2, column 1"},
        {"a: 1\na: 2\n---\n? [1]\n: x",
         "a mapping or sequence cannot be a key of a JSON object at line 4, column 3"},
        {"a: [1\n---\nb: 1\nb: 2", "flow sequence"},
        {"a: NaN\nb: *x", "unknown anchor 'x'"},
    };
    for (const auto& c : cases) {
        try {
            const std::string json = KorvaneActionBase::YamlToJson(c.yaml);
            ADD_FAILURE() << c.yaml << " gave " << json;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.yaml << ": " << e.what();
        }
    }
    // A failed conversion leaves nothing behind for the next one.
    EXPECT_EQ(Convert("a: &b [1]\nc: *b"), R"({"a":[1],"c":[1]})");
}

TEST(YamlToJson, LongFlowLinesConvert) {
    // Appended: "[" + a temporary trips a false -Wrestrict in g++ 12.
    const std::string array = std::string("[").append(Repeat("1,", 131100)).append("1]");
    EXPECT_EQ(KorvaneActionBase::YamlToJson("k: [" + LongItems + "]"), R"({"k":)" + array + "}");
    EXPECT_EQ(KorvaneActionBase::YamlToJson("--- [" + LongItems + "]"), array);
    EXPECT_EQ(KorvaneActionBase::YamlToJson("[1,\n " + LongItems + "]"), "[1," + array.substr(1));
    // Where a flow collection might be a key, the reader holds its tokens a line's first 1024
    // characters at the most.
    EXPECT_EQ(KorvaneActionBase::YamlToJson("[" + LongItems + "]"), array);
    EXPECT_EQ(KorvaneActionBase::YamlToJson("k:\n  - &x [" + LongItems + "]"), R"({"k":[)" + array + "]}");
    EXPECT_EQ(KorvaneActionBase::YamlToJson("[\n  {a: [" + LongItems + "]}]"), R"([{"a":)" + array + "}]");
    // Behind a large text too.
    EXPECT_EQ(KorvaneActionBase::YamlToJson(Repeat("# " + std::string(998, 'x') + "\n", 16500) + "[" +
                                            LongItems + "]"),
              array);
}

// JSON is YAML: a file of compact JSON, all of it one line of small tokens, converts.
TEST(YamlToJson, CompactJsonOnOneLineConverts) {
    std::string records = "[";
    for (int i = 0; i < 3000; ++i)
        records.append(i == 0 ? "" : ",")
            .append(R"({"id":)" + std::to_string(i) +
                    R"(,"name":"Customer","email":"c@example.com","active":true})");
    records.push_back(']');
    EXPECT_EQ(KorvaneActionBase::YamlToJson(records), records);
}

// Levels are containers, as the JSON reader counts them: a scalar adds none, wherever it stands
// and however it got there.
TEST(YamlToJson, NestsAsDeepAsTheJsonReaderAndNoDeeper) {
    const auto nested = [](int levels, std::string_view inside) {
        return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
    };
    std::string block;
    for (int level = 0; level < 255; ++level) block += std::string(2 * level, ' ') + "k:\n";
    block += std::string(510, ' ') + "- 1\n";
    const std::string accepted[] = {
        nested(256, "1"),
        nested(256, "\"x\""),
        "a: &x 1\nb: " + nested(255, "*x"),
        block,
    };
    // The JSON reader takes what comes out.
    for (const std::string& yaml : accepted)
        EXPECT_NO_THROW(Json::Parse(KorvaneActionBase::YamlToJson(yaml))) << yaml.substr(0, 40);
    EXPECT_EQ(KorvaneActionBase::YamlToJson(nested(256, "1")), nested(256, "1"));

    const struct {
        std::string yaml;
        const char* message;
    } refused[] = {
        {nested(257, "1"), "the document nests deeper than 256 levels at line 1, column 257"},
        {"a: 1\nb: " + nested(256, "x"), "the document nests deeper than 256 levels at line 2, column 259"},
        {"a: &x [1]\nb: " + nested(255, "*x"), "YAML aliases nest the document deeper than 256 levels"},
    };
    for (const auto& c : refused) {
        try {
            ADD_FAILURE() << KorvaneActionBase::YamlToJson(c.yaml);
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            if (c.yaml.find('*') == std::string::npos) {
                EXPECT_EQ(std::string(e.what()).find("alias"), std::string::npos) << e.what();
            }
        }
    }
}

// Compact, since indentation would make a deep document hundreds of times its size.
TEST(YamlToJson, WritesCompactJson) {
    EXPECT_EQ(KorvaneActionBase::YamlToJson("name: ACME\ntags: [a]"), R"({"name":"ACME","tags":["a"]})");
    const std::string deepest = std::string(256, '[') + std::string(256, ']');
    EXPECT_EQ(KorvaneActionBase::YamlToJson(deepest), deepest);
    const std::string brackets = std::string(300, '[');
    EXPECT_EQ(
        Convert("a: '" + brackets + "'\nb: \"" + brackets + "\\\\\"  # " + brackets + "\nc: x" + brackets),
        R"({"a":")" + brackets + R"(","b":")" + brackets + R"(\\","c":"x)" + brackets + R"("})");
}

}  // namespace
