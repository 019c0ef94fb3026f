/*
 * Fixes the exact text that the TOON writer gives for a JSON value, line ends included. The first
 * tests parse a short JSON text, write it and compare it with a literal, for the choice of layout
 * and then for quoting. The next builds string values directly, to move a character through the
 * places of a text. The last compares the writer's second entry, which takes a list as separate
 * item texts, with its output for the parsed tree, and so relies on the earlier tests for what
 * that output should be.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ToonWriter.h"
#include "TextPlaces.h"

using Korvane::Cli::Json::Parse;
using Korvane::Cli::Output::ToonWriter;
using Korvane::Tests::ExpectQuotingAtEveryPlace;

namespace {

struct WriterCase {
    const char* json;
    const char* toon;
};

TEST(ToonWriter, WritesEachShapeExactly) {
    // An object with a single member folds into a dotted key, and folding stops where there are
    // two: "a.b:" and then "c" and "d" on their own lines. The table form needs the same names in
    // the same order, scalar values and names that take no quotes; {"a","b"} followed by
    // {"b","a"}, or a name like "x y", falls back to list items. Inside an item, members align
    // behind the dash at four blanks, and what they contain starts at six. An empty root object
    // writes nothing at all.
    const WriterCase cases[] = {
        // Objects, folding, the four array forms.
        {R"({"id":1,"tags":["a","b"],"customer":{"name":"x"}})", "id: 1\ntags[2]: a,b\ncustomer.name: x\n"},
        {R"([{"id":1,"name":"A"},{"id":2,"name":"B"}])", "[2]{id,name}:\n  1,A\n  2,B\n"},
        {R"({"a":{"b":{"c":1,"d":2}},"e":{"f":{}},"g":{"h":[1]}})",
         "a.b:\n  c: 1\n  d: 2\ne.f:\ng.h[1]: 1\n"},
        {R"({"e":[],"o":{}})", "e: []\no:\n"},
        {"[]", "[]\n"},
        {"{}", ""},
        {"[{}]", "[1]:\n  -\n"},
        {"[[1,2],[]]", "[2]:\n  - [2]: 1,2\n  - []\n"},
        {"[[[1]]]", "[1]:\n  - [1]:\n      - [1]: 1\n"},
        {R"([{"a":1},{"b":2}])", "[2]:\n  - a: 1\n  - b: 2\n"},
        {R"([{"a":1,"b":2},{"b":3,"a":4}])", "[2]:\n  - a: 1\n    b: 2\n  - b: 3\n    a: 4\n"},
        {R"([{"id":1,"tags":[1]},{"id":2,"x":"y"}])",
         "[2]:\n  - id: 1\n    tags[1]: 1\n  - id: 2\n    x: y\n"},
        {R"([{"x y":1}])", "[1]:\n  - \"x y\": 1\n"},
        {R"([{"a":{"x":1,"y":2},"b":3},1])", "[2]:\n  - a:\n      x: 1\n      y: 2\n    b: 3\n  - 1\n"},
        {R"([{"t":[{"a":1},{"a":-2}],"n":1},"s"])",
         "[2]:\n  - t[2]{a}:\n      1\n      -2\n    n: 1\n  - s\n"},
        {R"([{"a":"x,y","b":null,"c":true}])", "[1]{a,b,c}:\n  \"x,y\",null,true\n"},
        // Scalars: numbers keep their text.
        {"42", "42\n"},
        {"null", "null\n"},
        {"false", "false\n"},
        {R"("a:b")", "\"a:b\"\n"},
        {R"([-5,1.50,1e3,"-5"])", "[4]: -5,1.50,1e3,\"-5\"\n"},
        // Keys.
        {R"({"first name":1,"a.b":2,"1x":3,"_x1":4,"prénom":5,"":6})",
         "\"first name\": 1\n\"a.b\": 2\n\"1x\": 3\n_x1: 4\nprénom: 5\n\"\": 6\n"},
        {R"({"a":{"b.c":1}})", "a.\"b.c\": 1\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToonWriter::Write(Parse(c.json)), c.toon) << c.json;
}

TEST(ToonWriter, QuotesOnlyStringsThatWouldReadBackAsSomethingElse) {
    // Quotes depend on how the bare text would be read. Lower-case true is a literal, so the
    // string takes quotes, while "True" and "Yes" stay plain. The comma separates values and needs
    // them; the bar does not. A no-break space at the end counts as a blank. Control characters
    // come out with lower-case hexadecimal digits, whatever the input used.
    const WriterCase cases[] = {
        {R"("")", R"("")"},
        {R"(" x")", R"(" x")"},
        {R"("x ")", R"("x ")"},
        {R"("x\u00A0")", "\"x\u00A0\""},
        {R"("true")", R"("true")"},
        {R"("null")", R"("null")"},
        {R"("-")", R"("-")"},
        {R"("- x")", R"("- x")"},
        {R"("-5")", R"("-5")"},
        {R"("12")", R"("12")"},
        {R"("1.5")", R"("1.5")"},
        {R"("+5")", R"("+5")"},
        {R"("5.")", R"("5.")"},
        {R"("1e3")", R"("1e3")"},
        {R"("NaN")", R"("NaN")"},
        {R"("infinity")", R"("infinity")"},
        {R"("\u0131nfinity")", "\"\u0131nfinity\""},  // dotless i upper-cases to 'I'
        {R"(".5")", R"(".5")"},
        {R"("a,b")", R"("a,b")"},
        {R"("a:b")", R"("a:b")"},
        {R"("[x")", R"("[x")"},
        {R"("x}")", R"("x}")"},
        {R"("a\tb")", R"("a\tb")"},
        {R"("a\"b")", R"("a\"b")"},
        {R"("a\\b")", R"("a\\b")"},
        {R"("l\nf\r")", R"("l\nf\r")"},
        {R"("\u0001\u007F\u0085")", R"("\u0001\u007f\u0085")"},
        // Kept plain.
        {R"("a b")", "a b"},
        {R"("x#y")", "x#y"},
        {R"("é")", "é"},
        {R"("Yes")", "Yes"},
        {R"("True")", "True"},
        {R"("0x10")", "0x10"},
        {R"("a|b")", "a|b"},
    };
    // The expected texts leave out the line end that follows a root value, so it is added here.
    for (const auto& c : cases)
        EXPECT_EQ(ToonWriter::Write(Parse(c.json)), std::string(c.toon) + "\n") << c.json;
}

// The quoting test and the escapes look at several bytes at a time: a character that takes
// quotes, or an escape, counts wherever it stands, and characters that stay raw stay raw.
TEST(ToonWriter, QuotingHoldsAtEveryPlace) {
    // The value is built without JSON, so quotes, backslashes and control bytes can be put in raw,
    // with no escaping in between.
    const auto toon = [](const std::string& text) {
        return ToonWriter::Write(Korvane::Cli::Json::Value::String(text));
    };
    // The pairs give a character and its form between the quotes; a comma forces quotes but stays
    // as it is. U+0085 takes two bytes in UTF-8, so a test for single bytes would not find it. The
    // second list holds characters that need neither, two of them also of several bytes.
    ExpectQuotingAtEveryPlace(toon,
                              {
                                  {",", ","},
                                  {":", ":"},
                                  {"]", "]"},
                                  {"\"", "\\\""},
                                  {"\\", "\\\\"},
                                  {"\t", "\\t"},
                                  {"\x7f", "\\u007f"},
                                  {"\xC2\x85", "\\u0085"},
                              },
                              {"\xC5\xAB", "\xE4\xB8\xAD", "#", "|"}, "\n");
}

}  // namespace

// A list at the top is written item by item from its texts; it must read as the whole tree does.
TEST(ToonWriter, AListWrittenItemByItemMatchesTheTree) {
    for (const char* json : {R"([1, "a", null, true])", R"([{"a":1,"b":"x"},{"a":2,"b":null}])",
                             R"([{"a":1},{"b":1}])", R"([{"a":1},{"a":[1]}])", R"([{"a b":1},{"a b":2}])",
                             R"([{}, [], [1, [2]], "s"])", R"([{"a":1}, 5])",
                             // Read in place: escaped names equal to plain ones, folded chains,
                             // blanks, escapes inside strings, identifiers beyond ASCII.
                             R"([ {"n\u0061me" : "a\"b\\", "x1":1} , {"name":"\u0085","x1":2} ])",
                             R"([{"a":{"b":{"c":[1,{"d":{}}]}},"e":{"f":1,"g":{"h":"i"}}},{"1a":{"_b":[]}}])",
                             R"([{"\u00e9t\u00e9":1,"ü":" x "},{"été":2,"ü":"y\t"}])",
                             R"([[{"a":1},{"a":2}],[[],[{}]],{"k":[{"a":1,"b":[2]}]}])"}) {
        // Splits the list into the texts of its items. ASSERT ends the test when that fails,
        // because the result is dereferenced below.
        const auto texts = Korvane::Cli::Json::ArrayItems(json);
        ASSERT_TRUE(texts) << json;
        std::string text;
        Korvane::Cli::Output::OutputTarget out(text);
        ToonWriter::WriteList(Korvane::Cli::Output::ListItems(*texts), out);
        EXPECT_EQ(text, ToonWriter::Write(Parse(json))) << json;
    }
}
