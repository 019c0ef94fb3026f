/*
 * Checks the JSON to YAML writer along three routes that should agree. JSON text goes through
 * WriteYaml and single strings through AppendYamlScalar, both compared with literal YAML; parsed
 * trees go through WriteScalar, whose output serves as the reference for the text route. The
 * strings in Tricky feed the two broad tests, as member names and as values: one compares the text
 * route with the tree route, the other has PyYAML load the output and compares it with the JSON.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "RunKorvane.h"
#include "TextPlaces.h"

using namespace Korvane::Cli;
using Korvane::Tests::ExpectQuotingAtEveryPlace;
using Output::OutputFormatter;
using Output::OutputTarget;

namespace {

// The result code is checked with EXPECT_EQ because the ASSERT macros cannot return from a
// function with a result; after a mismatch the text is still handed back. Exceptions pass through
// to the caller, which the check for malformed input relies on.
std::string Yaml(std::string_view json) {
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteYaml(json, out), 0);
    return text;
}

// Skips JSON text altogether, so a test can pass raw bytes such as 0xFF straight to the scalar
// writer.
std::string Scalar(const std::string& s) {
    std::string text;
    OutputFormatter::AppendYamlScalar(text, Json::Value::String(s));
    return text;
}

// Strings that a YAML reader would take for something else, or that it cannot read raw.
const std::vector<std::string> Tricky = {
    "",
    "yes",
    "Yes",
    "YES",
    "no",
    "y",
    "N",
    "on",
    "Off",
    "true",
    "False",
    "TRUE",
    "null",
    "Null",
    "NULL",
    "~",
    "12",
    "-12",
    "+12",
    " 12",
    "12 ",
    "0",
    "-0",
    "0777",
    "1.5",
    "1.50",
    "1.",
    ".5",
    "1e3",
    "1.5e3",
    "1E+3",
    "1_000",
    "0x1F",
    "0o17",
    "0b101",
    "1:20:30",
    ".inf",
    "-.Inf",
    "+.INF",
    ".nan",
    ".NaN",
    "NaN",
    "Infinity",
    "-infinity",
    "2024-05-01",
    "2024-5-1",
    "2024-05-01T13:45:00Z",
    "2024-05-01 13:45:00",
    "12:30",
    "@x",
    "`x",
    "%x",
    ">x",
    "|x",
    "!x",
    "&x",
    "*x",
    "'x",
    "\"x",
    "[x",
    "]x",
    "{x",
    "}x",
    "#x",
    ",x",
    "?x",
    "-x",
    ":x",
    "- x",
    "-",
    "?",
    ":",
    "---",
    "...",
    "... x",
    "=",
    "<<",
    "<",
    "+",
    "a: b",
    "a:b",
    "a #b",
    "a#b",
    "x,y",
    "a|b",
    " lead",
    "trail ",
    "\ttab",
    "tab\t",
    "a\tb",
    "line\nbreak",
    "\n",
    "cr\rlf",
    "crlf\r\n",
    "\x01\x02\x1f",
    "\x7f",
    "\xC2\x85nel",
    "a\xE2\x80\xA8"
    "b",
    "a\xE2\x80\xA9"
    "b",
    "\xEF\xBB\xBF"
    "bom",
    "\xEF\xBF\xBF",
    "\xC2\xA0nbsp",
    "C:\\x",
    "back\\slash",
    "quote\"d",
    "it's",
    "/a/b",
    "a-b",
    "Soci\xC3\xA9t\xC3\xA9",
    "emoji \xF0\x9F\x98\x80",
    "plain text",
    "1st",
    "v1.2.3",
    "1.2.3",
    "_1",
    "0x",
    "0xZZ",
    "e3",
    "1e",
    "%",
    "@",
    "`",
};

}  // namespace

// Each nesting level indents by two spaces. A non-empty container inside a sequence starts on the
// line after its dash, so [[1,[2]]] gives "-", "  - 1", "  -", "    - 2", while empty containers
// stay on the line as [] or {}. Numbers keep the spelling of the source: 1.50 does not become 1.5.
TEST(YamlWriter, BlockLayout) {
    // A number with an exponent goes untagged only if it has both a dot and a sign in the
    // exponent. 1.0e+3 and -1.5E-7 have both; 1e3 has neither, 2.5e3 lacks the sign and 1E+3 lacks
    // the dot, so those three get !!float.
    const struct {
        const char* json;
        const char* yaml;
    } cases[] = {
        {R"({"a":{"b":1},"c":[1,"x"],"d":[]})", "a:\n  b: 1\nc:\n  - 1\n  - x\nd: []\n"},
        {R"([{"a":1,"b":"x"},{"c":true}])", "-\n  a: 1\n  b: x\n-\n  c: true\n"},
        {R"([[1,[2]],[],{},null,false])", "-\n  - 1\n  -\n    - 2\n- []\n- {}\n- null\n- false\n"},
        {R"({"e":{},"o":{"m":{"k":null}}})", "e: {}\no:\n  m:\n    k: null\n"},
        {"{}", "{}\n"},
        {"[]", "[]\n"},
        // Exponent forms that YAML 1.1 readers would not take for a number carry a float tag.
        {R"({"a":1.50,"b":1e3,"c":-1.5E-7,"d":1.0e+3,"e":-0,"f":2.5e3,"g":1E+3,"h":12345678901234567890})",
         "a: 1.50\nb: !!float 1e3\nc: -1.5E-7\nd: 1.0e+3\ne: -0\nf: !!float 2.5e3\ng: !!float 1E+3\n"
         "h: 12345678901234567890\n"},
        // Member names follow the rules of string values.
        {R"({"yes":1,"1":2,"a: b":3,"-x":4,"":5,"plain name":6})",
         "\"yes\": 1\n\"1\": 2\n\"a: b\": 3\n\"-x\": 4\n\"\": 5\nplain name: 6\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Yaml(c.json), c.yaml) << c.json;

    // YAML limits a key written in the short "name: value" form to 1024 characters. At 1100 the
    // name needs the explicit form, with "? " before the name and the colon on its own line.
    const std::string longName(1100, 'k');
    EXPECT_EQ(Yaml("{\"" + longName + "\":{\"a\":1}}"), "? " + longName + "\n:\n  a: 1\n");
}

TEST(YamlWriter, ScalarRootsFailUnprinted) {
    // Valid JSON whose root is no container is refused with logic_error, while malformed text such
    // as a lone brace gives ParseError. The two must stay distinct.
    for (const char* json : {"1", "\"x\"", "null", "true"}) {
        // A fresh string for each root, so the later comparison with "" shows that this very call
        // threw before it wrote anything.
        std::string text;
        OutputTarget out(text);
        EXPECT_THROW(OutputFormatter::WriteYaml(json, out), std::logic_error) << json;
        EXPECT_EQ(text, "");
    }
    EXPECT_THROW(Yaml("{"), Json::ParseError);
}

TEST(YamlWriter, QuotingAndEscapes) {
    const struct {
        std::string text;
        std::string yaml;
    } cases[] = {
        {"Hello world", "Hello world"},
        {"a-b", "a-b"},
        {"/a/b", "/a/b"},
        {"Soci\xC3\xA9t\xC3\xA9", "Soci\xC3\xA9t\xC3\xA9"},
        {"1st", "1st"},
        {"yes", "\"yes\""},
        {"Yes", "\"Yes\""},
        {"ye\xC5\xBF", "\"ye\xC5\xBF\""},            // long s: upper-cases to "YES"
        {"\xC4\xB1nf", "\xC4\xB1nf"},                // dotless i: "INF" is no word
        {"-.\xC4\xB1nf", "\"-.\xC4\xB1nf\""},        // but ".INF" is
        {"\xC4\xB1nfinity", "\"\xC4\xB1nfinity\""},  // and "INFINITY" is, for all its first byte
        {"yess", "yess"},
        {"nulls", "nulls"},
        {"1.5e3", "\"1.5e3\""},
        {"0x1F", "\"0x1F\""},
        {"2024-05-01", "\"2024-05-01\""},
        {"trail ", "\"trail \""},
        {"C:\\x", "\"C:\\\\x\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"a\tb\r", "\"a\\tb\\r\""},
        {"\x01\x7f", "\"\\x01\\x7F\""},
        {"\xC2\x85", "\"\\x85\""},
        {"a\xE2\x80\xA8", "\"a\\u2028\""},
        {"\xEF\xBB\xBF", "\"\\uFEFF\""},
        {"bad\xFF", "\"bad\xEF\xBF\xBD\""},  // invalid UTF-8 cannot be written raw
    };
    for (const auto& c : cases) EXPECT_EQ(Scalar(c.text), c.yaml) << c.text;
}

// The quoting test and the escapes look at several bytes at a time: a character that takes
// quotes, or an escape, counts wherever it stands, and characters that stay raw stay raw.
TEST(YamlWriter, QuotingHoldsAtEveryPlace) {
    // The first list pairs a character that forces quotes with its form between them: colon and
    // hash are unchanged there, yet still force the quotes. The second holds characters of two,
    // three and four bytes, and a backslash, which alone are no reason to quote.
    ExpectQuotingAtEveryPlace(Scalar,
                              {
                                  {":", ":"},
                                  {"#", "#"},
                                  {"\"", "\\\""},
                                  {"\t", "\\t"},
                                  {"\x7f", "\\x7F"},
                                  {"\xC2\x85", "\\x85"},
                                  {"\xE2\x80\xA8", "\\u2028"},
                                  {"\xFF", "\xEF\xBF\xBD"},
                              },
                              {"\xC5\xAB", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\\"}, "");
}

// A document is written from its checked text, not parsed: every tricky string as a name and
// a value, nested and empty containers, escapes and blanks in the text give the same YAML as
// the parsed tree.
TEST(YamlWriter, TextAndParsedTreeWriteTheSame) {
    // The string stands as a name at two depths and as a value in objects, in arrays and directly
    // under the root. The fixed names v, a and o share an object with it, so an entry in Tricky
    // equal to one of them would create a duplicate name.
    for (const std::string& s : Tricky) {
        const Json::Value string = Json::Value::String(s);
        const Json::Value document = Json::Value::Array(
            {Json::Value::Object({{"v", string},
                                  {s, Json::Value::Number(std::int64_t{1})},
                                  {"a", Json::Value::Array({string, Json::Value::Array({string}),
                                                            Json::Value::Object(), Json::Value::Array()})},
                                  {"o", Json::Value::Object({{s, Json::Value::Object({{"k", string}})}})}}),
             string});
        // The reference comes from the tree, so no JSON text is read on this side of the
        // comparison.
        std::string expected;
        OutputTarget out(expected);
        OutputFormatter::WriteScalar(document, Output::OutputType::Yaml, true, out);
        // Compact text escapes every non-ASCII character; the indented one has blanks everywhere.
        EXPECT_EQ(Yaml(Json::ToCompact(document)), expected) << s;
        EXPECT_EQ(Yaml(Json::ToIndented(document)), expected) << s;
    }
    const std::string raw = R"({ "n\u00e9" : [ "Z\u00fcrich", "Zürich", "a\\", "\"yes\"" ] , "e" : { } })";
    std::string expected;
    OutputTarget out(expected);
    OutputFormatter::WriteScalar(Json::Parse(raw), Output::OutputType::Yaml, true, out);
    EXPECT_EQ(Yaml(raw), expected);
}

// Reads our YAML back with PyYAML (YAML 1.1 resolution) and compares it with the JSON it
// came from, types and member order included.
TEST(YamlWriter, ReadsBackAsTheSameData) {
    // A nonzero status covers a missing interpreter as well as a missing module; either way the
    // whole test is skipped, not failed.
    if (std::system("python3 -c 'import yaml' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-yaml is missing";
    std::vector<Json::Value> documents;
    for (const std::string& s : Tricky)
        documents.push_back(Json::Value::Object(
            {{"v", Json::Value::String(s)},
             {s, Json::Value::Number(std::int64_t{1})},
             {"a",
              Json::Value::Array({Json::Value::String(s), Json::Value::Array({Json::Value::String(s)})})}}));
    for (const char* json : {
             R"({"a":{"b":1},"c":[1,"x"],"d":[],"e":{}})",
             R"([{"a":1},{"b":[{}, [], [[]], {"c":{"d":[null,true,false]}}]}])",
             R"([[1,[2,[3]]],[],{},"x"])",
             "{}",
             "[]",
             R"({"n":[1.50,1e3,-1.5E-7,1.0e+3,-0,2.5e3,1E+3,12345678901234567890,0.5,-1]})",
         })
        documents.push_back(Json::Parse(json));
    // Takes the explicit key form through a real reader, with a value just as long nested below
    // it.
    documents.push_back(
        Json::Parse("{\"" + std::string(1100, 'k') + "\":{\"a\":[\"" + std::string(1100, 'v') + "\"]}}"));

    Korvane::Tests::TempDir dir;
    // The index ties each pair together: 0.json holds the expected data and 0.yaml the output
    // under test, both written from the same tree.
    for (std::size_t i = 0; i < documents.size(); ++i) {
        std::string yaml;
        OutputTarget out(yaml);
        OutputFormatter::WriteScalar(documents[i], Output::OutputType::Yaml, true, out);
        dir.Write(std::to_string(i) + ".json", Json::ToCompact(documents[i]));
        dir.Write(std::to_string(i) + ".yaml", yaml);
    }
    // Types are compared first because Python holds True == 1 and 1 == 1.0 to be true, which would
    // hide a number read back as another type. Dictionaries compare equal in any order, hence the
    // separate comparison of the key lists. A document that cannot be loaded is reported and the
    // loop goes on, so one run lists every mismatch.
    const std::string script = dir.Write("check.py", R"(
import json, os, sys, yaml
def same(a, b):
    if type(a) is not type(b): return False
    if isinstance(a, dict): return list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list): return len(a) == len(b) and all(map(same, a, b))
    return a == b
folder = sys.argv[1]
for name in sorted(f for f in os.listdir(folder) if f.endswith('.json')):
    with open(os.path.join(folder, name), encoding='utf-8') as f: want = json.load(f)
    path = os.path.join(folder, name[:-5] + '.yaml')
    try:
        with open(path, encoding='utf-8') as f: got = yaml.safe_load(f)
    except Exception as e:
        print(name, 'unreadable:', e); continue
    if not same(want, got): print(name, 'differs:', ascii(want)[:200], '->', ascii(got)[:200])
)");
    // Standard error joins the pipe, so a Python traceback also ends up in the report.
    FILE* pipe = popen(("python3 " + script + " " + dir.Path() + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) report.append(chunk, n);
    // Both checks are needed: the script ends with 0 even when documents differ, which only the
    // report shows, while the status catches a script that broke off.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(report, "");
}
