/*
 * Prints JSON results through the formatter's list, object and scalar writers and compares the
 * captured text with fixed expectations, with what the tree-based writers print, or with the rows
 * Python's csv module reads back. Three small helpers each give a writer a fresh string behind an
 * OutputTarget, check that it returned 0 and hand the string back, so a test can compare whole
 * outputs as values. Tests that expect an exception, a terminal width or an already checked list
 * build the target themselves, because they need the text left after a throw or arguments the
 * helpers do not take. The tests share nothing but constant strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/TableRenderer.h"
#include "Korvane.Cli/output/ToonWriter.h"
#include "RunKorvane.h"

using namespace Korvane::Cli;
using Output::OutputFormatter;
using Output::OutputTarget;
using Output::OutputType;

namespace {

// The names carry characters that some forms must treat specially: the pipe ends a Markdown cell,
// the semicolon separates EU CSV fields. The text has no blanks between tokens, so its compact
// form is this very string and a line end.
const std::string Paged =
    R"({"pagination":{"total":2},"items":[{"id":1,"name":"A|B"},{"id":2,"name":"x;y"}]})";

using Columns = std::optional<std::string>;

// An absent column list and an empty one differ: `{}` leaves the choice to the next source, while
// an empty override asks for no columns. The status is checked with EXPECT because GoogleTest's
// ASSERT macros need a function that returns void.
std::string List(std::string_view json, OutputType type, Columns defaults = {}, Columns override = {},
                 bool noColor = true) {
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteList(json, type, defaults, override, noColor, out), 0);
    return text;
}

std::string Object(std::string_view json, OutputType type, bool noColor = true) {
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteObject(json, type, noColor, out), 0);
    return text;
}

// Takes a parsed node, not text, so a syntax error would come from the caller's Parse and not from
// the writer.
std::string Scalar(const Json::Value& node, OutputType type) {
    std::string text;
    OutputTarget out(text);
    EXPECT_EQ(OutputFormatter::WriteScalar(node, type, true, out), 0);
    return text;
}

const std::string PagedIndented =
    "{\n  \"pagination\": {\n    \"total\": 2\n  },\n  \"items\": [\n    {\n      \"id\": 1,\n"
    "      \"name\": \"A|B\"\n    },\n    {\n      \"id\": 2,\n      \"name\": \"x;y\"\n    }\n  ]\n}\n";

}  // namespace

TEST(OutputFormatter, DispatchByOutputType) {
    const std::string table = List(Paged, OutputType::Table);
    // With a start position of 0, rfind can match only at the very beginning, so comparing its
    // answer with 0 is a prefix test. The YAML and TOON checks below use the same form.
    EXPECT_EQ(table.rfind("┌", 0), 0u);
    // The cell is padded to the four letters of the heading "Name", hence two blanks after "A|B".
    // The pipe stays bare here; only Markdown escapes it.
    EXPECT_NE(table.find("│ A|B  │"), std::string::npos) << table;
    EXPECT_EQ(table.find("pagination"), std::string::npos);
    EXPECT_EQ(List(Paged, static_cast<OutputType>(42)), table);  // unknown types are tables

    // The whole document, "pagination" included, in its order.
    EXPECT_EQ(List(Paged, OutputType::Json), PagedIndented);
    EXPECT_EQ(List(Paged, OutputType::CompactJson), Paged + "\n");
    EXPECT_EQ(List(Paged, OutputType::ColoredJson), PagedIndented);  // colour off
    EXPECT_EQ(List(Paged, OutputType::Yaml).rfind("pagination:\n  total: 2\nitems:\n", 0), 0u);
    EXPECT_EQ(List(Paged, OutputType::Toon).rfind("pagination.total: 2\n", 0), 0u);

    // A single object as a table, Markdown, CSV or TSV: the Field/Value view.
    const std::string fieldValue = Object(R"({"id":1})", OutputType::Table);
    EXPECT_EQ(
        fieldValue,
        "┌───────┬───────┐\n│ Field │ Value │\n├───────┼───────┤\n│ Id    │ 1     │\n└───────┴───────┘\n");
    for (OutputType type : {OutputType::Markdown, OutputType::CsvEu, OutputType::CsvUs, OutputType::Tsv})
        EXPECT_EQ(Object(R"({"id":1})", type), fieldValue);
    // The bold sequence before the heading shows that asking for Markdown here gives the terminal
    // table with its colours, not Markdown text.
    EXPECT_NE(Object(R"({"id":1})", OutputType::Markdown, false).find("\x1b[1mField"), std::string::npos);
    EXPECT_EQ(Object(R"({"id":1})", OutputType::CompactJson), "{\"id\":1}\n");
    // An array given to the object writer as a table prints nothing, yet the helper still sees
    // status 0.
    EXPECT_EQ(Object("[1, 2]", OutputType::Table), "");

    // A node: indented JSON for every table form.
    const Json::Value node = Json::Parse(R"({"version":"1.0"})");
    for (OutputType type : {OutputType::Table, OutputType::Json, OutputType::Markdown, OutputType::CsvEu,
                            OutputType::CsvUs, OutputType::Tsv})
        EXPECT_EQ(Scalar(node, type), "{\n  \"version\": \"1.0\"\n}\n");
    EXPECT_EQ(Scalar(node, OutputType::CompactJson), "{\"version\":\"1.0\"}\n");
    // The quotes must stay: a bare 1.0 in YAML would read back as a number instead of a string.
    EXPECT_EQ(Scalar(node, OutputType::Yaml), "version: \"1.0\"\n");
    EXPECT_EQ(Scalar(Json::Value::String("x"), OutputType::Table), "\"x\"\n");
}

TEST(OutputFormatter, JsonKeepsOrderDuplicatesNumberTextsAndEscapes) {
    // Going through a double would turn 1.50 into 1.5 and 1e3 into 1000, and a map keyed by name
    // would lose one of the two "b" members. Each of these values catches one such shortcut.
    const std::string json =
        R"({"b":1.50,"a":1e3,"b":-0,"s":"Soci\u00e9t\u00e9 & Co's <a+b>/`","e":{},"l":[]})";
    const std::string compact =
        R"({"b":1.50,"a":1e3,"b":-0,"s":"Soci\u00E9t\u00E9 \u0026 Co\u0027s \u003Ca\u002Bb\u003E/\u0060","e":{},"l":[]})";
    EXPECT_EQ(List(json, OutputType::CompactJson), compact + "\n");
    EXPECT_EQ(
        List(json, OutputType::Json),
        "{\n  \"b\": 1.50,\n  \"a\": 1e3,\n  \"b\": -0,\n  \"s\": "
        "\"Soci\\u00E9t\\u00E9 \\u0026 Co\\u0027s \\u003Ca\\u002Bb\\u003E/\\u0060\",\n  \"e\": {},\n  \"l\": "
        "[]\n}\n");
    // The parsed tree must keep order, duplicates and number texts as well. Here the string comes
    // back without the closing line end.
    EXPECT_EQ(OutputFormatter::JsonToString(Json::Parse(json), false), compact);
}

TEST(OutputFormatter, InvalidJsonThrowsBeforeAnythingIsPrinted) {
    for (OutputType type : {OutputType::Table, OutputType::Json, OutputType::Yaml, OutputType::Markdown}) {
        std::string text;
        OutputTarget out(text);
        // The text breaks off after the list has opened, so a writer that printed while reading
        // would already have put something out. Both calls share one target, and the empty text
        // afterwards covers both.
        EXPECT_THROW(OutputFormatter::WriteList("{\"items\": [", type, {}, {}, true, out), Json::ParseError);
        EXPECT_THROW(OutputFormatter::WriteObject("nope", type, true, out), Json::ParseError);
        EXPECT_EQ(text, "");
    }
}

TEST(OutputFormatter, ResolveColumns) {
    const Json::Value list = Json::Parse(R"([{"id":1,"sub":{},"name":"x"}])");
    const Json::Value empty = Json::Parse("[]");
    // Override stands before defaults here, as in ResolveColumns, while List takes them the other
    // way round. The member `list` is a reference, so the two parsed values must outlive the
    // table.
    const struct {
        const Json::Value& list;
        Columns override, defaults;
        std::vector<std::string> columns;
    } cases[] = {
        {list, "id||name", "x", {"id", "name"}},
        {list, "", "id", {}},              // an empty override: no columns at all
        {list, " id|", {}, {" id"}},       // entries are not trimmed
        {list, {}, "a|b", {"a", "b"}},     //
        {list, {}, "  ", {"id", "name"}},  // blank defaults: the first item's scalars
        {list, {}, {}, {"id", "name"}},    //
        {empty, {}, {}, {}},               //
        {empty, "|", "a", {}},             //
    };
    // An override that is present wins even if it yields nothing: "|" on the empty list gives no
    // columns and does not fall back to "a". Without either source, "sub" drops out because its
    // value is an object.
    for (const auto& c : cases)
        EXPECT_EQ(OutputFormatter::ResolveColumns(c.list, c.override, c.defaults), c.columns);
}

// A "\r\n" pair counts as one break. In the second check "\n", "\r\n", "\r" and the two closing
// "\n" make five breaks, so five "<br>" come out, the last two side by side.
TEST(OutputFormatter, Markdown) {
    EXPECT_EQ(List(Paged, OutputType::Markdown, "id|name"),
              "| Id | Name |\n| --- | --- |\n| 1 | A\\|B |\n| 2 | x;y |\n");
    // A line break, of any kind, would end the row: it is written as the one a cell keeps.
    EXPECT_EQ(List(R"([{"a":"l1\nl2\r\nl3\rl4\n\n"}])", OutputType::Markdown),
              "| A |\n| --- |\n| l1<br>l2<br>l3<br>l4<br><br> |\n");
    EXPECT_EQ(List(R"([{"a":"||x|"}])", OutputType::Markdown), "| A |\n| --- |\n| \\|\\|x\\| |\n");
    // With no columns the header, the rule and the two rows still print, four lines in all, each
    // an empty pair of pipes.
    EXPECT_EQ(List(Paged, OutputType::Markdown, "id", ""), "|  |\n|  |\n|  |\n|  |\n");
}

TEST(OutputFormatter, SeparatedValues) {
    // Each cell holds one character that may force quotes, so the three outputs below differ only
    // where the separator does. The comma in 1,234.50 needs quotes in US CSV but not in EU CSV or
    // TSV. Quotes and both kinds of line break are quoted in all three.
    const std::string json =
        R"([{"n":"x;y","q":"say \"hi\"","c":"a,b","t":"a\tb","l":"a\nb","r":"a\rb","amount":1234.5}])";
    const std::string columns = "n|q|c|t|l|r|amount";
    EXPECT_EQ(List(json, OutputType::CsvEu, columns),
              "N;Q;C;T;L;R;Amount\n\"x;y\";\"say \"\"hi\"\"\";a,b;a\tb;\"a\nb\";\"a\rb\";1,234.50\n");
    EXPECT_EQ(List(json, OutputType::CsvUs, columns),
              "N,Q,C,T,L,R,Amount\nx;y,\"say \"\"hi\"\"\",\"a,b\",a\tb,\"a\nb\",\"a\rb\",\"1,234.50\"\n");
    EXPECT_EQ(
        List(json, OutputType::Tsv, columns),
        "N\tQ\tC\tT\tL\tR\tAmount\nx;y\t\"say \"\"hi\"\"\"\ta,b\t\"a\tb\"\t\"a\nb\"\t\"a\rb\"\t1,234.50\n");
    // One empty line for the header and one for each of the two rows.
    EXPECT_EQ(List(Paged, OutputType::CsvUs, {}, ""), "\n\n\n");  // no columns: empty lines
    EXPECT_EQ(List("[]", OutputType::CsvUs, "id|name"), "Id,Name\n");
}

// Python's csv module reads our separated values back as the rows they came from.
TEST(OutputFormatter, SeparatedValuesReadBackAsTheSameRows) {
    const std::string json =
        R"([{"a":"lone\rcr","b":"x"},{"a":"cr\r\nlf","b":"q\"\r"},{"a":"\r","b":"t\tab;,"}])";
    // In a raw literal the \r and \n stay two-character JSON escapes, so the shell argument holds
    // no real line breaks, and json.loads turns them into the characters. The rows must hold no
    // single quote, since that would end the shell's quoting.
    const std::string rows = R"([["A","B"],["lone\rcr","x"],["cr\r\nlf","q\"\r"],["\r","t\tab;,"]])";
    Korvane::Tests::TempDir dir;
    for (const auto& [type, separator] :
         {std::pair{OutputType::CsvEu, ";"}, std::pair{OutputType::CsvUs, ","},
          std::pair{OutputType::Tsv, "\t"}}) {
        const std::string csv = dir.Write("rows.csv", List(json, type));
        // newline='' keeps Python from translating line breaks. Without it the lone "\r" and the
        // "\r\n" inside cells would arrive as "\n" and the rows would differ even when the CSV is
        // right.
        const std::string script =
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='') as f:\n"
            "    print(json.dumps(list(csv.reader(f, delimiter='" +
            std::string(separator) + "')) == json.loads(sys.argv[2])))\n";
        const std::string command = "python3 " + dir.Write("read.py", script) + " " + csv + " '" + rows + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string answer;
        char chunk[256];
        while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) answer.append(chunk, n);
        // The pipe is read to its end before it is closed. A status of 0 means that Python started
        // and the script ran through, so a missing interpreter or an exception fails here apart
        // from the comparison of rows.
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(answer, "true\n") << separator;
    }
}

TEST(OutputFormatter, TextTablesShowControlsAsEscapesOnlyOnATerminal) {
    const std::string json = R"([{"a":"x\u001b[2K\ry","b":"l1\nl2"}])";
    // A width stands for a terminal and nullopt for a file or pipe, a choice the shared List
    // helper does not offer.
    const auto list = [&](OutputType type, std::optional<int> terminal) {
        std::string text;
        OutputTarget out(text, terminal);
        OutputFormatter::WriteList(json, type, std::nullopt, std::nullopt, true, out);
        return text;
    };
    // A line break stays one: CSV and TSV write it inside a quoted cell, Markdown as "<br>".
    EXPECT_EQ(list(OutputType::Markdown, 80), "| A | B |\n| --- | --- |\n| x\\e[2K\\ry | l1<br>l2 |\n");
    // Once the "\r" is shown as a visible escape, the first cell has nothing left that needs
    // quotes. In the file form at the end of this test the real "\r" stays, and so the cell is
    // quoted.
    EXPECT_EQ(list(OutputType::CsvUs, 80), "A,B\nx\\e[2K\\ry,\"l1\nl2\"\n");
    EXPECT_EQ(list(OutputType::Tsv, 80), "A\tB\nx\\e[2K\\ry\t\"l1\nl2\"\n");
    EXPECT_EQ(list(OutputType::Markdown, std::nullopt),
              "| A | B |\n| --- | --- |\n| x\x1b[2K<br>y | l1<br>l2 |\n");
    EXPECT_EQ(list(OutputType::CsvUs, std::nullopt), "A,B\n\"x\x1b[2K\ry\",\"l1\nl2\"\n");
}

TEST(OutputFormatter, AListThatIsNoArray) {
    // The table prints nothing; Markdown and CSV print their header lines, then fail.
    EXPECT_EQ(List(R"({"data":[]})", OutputType::Table, "id"), "");
    EXPECT_EQ(List(R"({"items":null})", OutputType::Table, "id"), "");
    for (const auto& [type, header] :
         {std::pair{OutputType::Markdown, "| Id |\n| --- |\n"}, std::pair{OutputType::CsvEu, "Id\n"}}) {
        std::string text;
        OutputTarget out(text);
        EXPECT_THROW(OutputFormatter::WriteList(R"({"data":[]})", type, "id", {}, true, out),
                     std::logic_error);
        // The header survives the throw because the columns were given and need no row to be
        // known. Invalid JSON differs: it is refused before any output.
        EXPECT_EQ(text, header);
    }
}

TEST(OutputFormatter, EmptyListAtTheTop) {
    const struct {
        OutputType type;
        std::string text;
    } cases[] = {
        {OutputType::Json, "[]\n"}, {OutputType::CompactJson, "[]\n"},           {OutputType::Yaml, "[]\n"},
        {OutputType::Toon, "[]\n"}, {OutputType::Markdown, "| Id |\n| --- |\n"}, {OutputType::Tsv, "Id\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(List(" [ ] ", c.type, "id"), c.text) << static_cast<int>(c.type);
    // An empty array is a list with no rows and says so, while a document without a list prints no
    // table at all.
    EXPECT_NE(List("[]", OutputType::Table, "id").find("(no results)"), std::string::npos);
}

TEST(OutputFormatter, AnObjectResultPrintsAsItsParsedTreeWould) {
    // Read in place, the rows come from the first member named "items" at the top, however its
    // name is written, and YAML and TOON write the whole document.
    const std::string objects[] = {
        R"({"pagination":{"items":[{"id":9}]},"it\u0065ms":[{"id":1,"a":{"b":"x"}},{"id":2}],"items":[{"id":3}]})",
        R"( { "items" : [ { "id" : "a,b" , "n" : [1, {"k": null}] } , 7 , [ ] ] } )",
        R"({"total":0,"items":[]})",
        R"({"meta":{"deep":{"list":[[{}],{"x":[]}]}},"items":[{"id":true}]})",
        // The list before other members, alone, of scalars, and a later "items" that is no list.
        R"({"items":[{"id":1,"a":{"b":"x"}},{"id":2}],"next":{"items":[3]},"after":[1,{"c":2}]})",
        "{\n  \"items\": [1, \"x\", null, true]\n}\n",
        R"({"pagination":{},"items":[{"id":"-"},{"id":"\u00e9"}],"items":{"id":4}})",
    };
    for (const std::string& json : objects) {
        const Json::Value root = Json::Parse(json);
        // The reference points into `root`, which must stay alive for the whole turn. Find makes
        // the tree's choice among members of the same name, and the comparisons hold the in-place
        // reader to that choice. Each document must have such a member, as the result is
        // dereferenced unchecked.
        const Json::Value& items = *root.Find("items");
        // No columns makes both sides derive them from the first item. The explicit list adds a
        // path into a nested object, "a.b", and names that some rows lack.
        for (const Columns& columns : {Columns{}, Columns{"id|a.b|n"}}) {
            const std::vector<std::string> resolved = OutputFormatter::ResolveColumns(items, columns, {});
            std::string csv, markdown, table;
            OutputTarget csvOut(csv), markdownOut(markdown), tableOut(table);
            OutputFormatter::WriteCsvArray(items, resolved, ',', csvOut);
            OutputFormatter::WriteMarkdownArray(items, resolved, markdownOut);
            Output::TableRenderer::RenderArray(items, resolved, true, tableOut);
            EXPECT_EQ(List(json, OutputType::CsvUs, {}, columns), csv) << json;
            EXPECT_EQ(List(json, OutputType::Markdown, {}, columns), markdown) << json;
            EXPECT_EQ(List(json, OutputType::Table, {}, columns), table) << json;
        }
        std::string yaml;
        OutputFormatter::AppendYamlBlock(yaml, root, 0);
        EXPECT_EQ(List(json, OutputType::Yaml), yaml) << json;
        EXPECT_EQ(List(json, OutputType::Toon), Output::ToonWriter::Write(root)) << json;
    }
}

TEST(OutputFormatter, ACheckedListPrintsAsItsTextDoes) {
    // Blanks inside items, nesting, escapes and an item that is no object.
    const std::string json =
        R"([{"id":1,"name":"A|B","tags":[ "x" , "y" ],"note":"l1\nl2 \u00e9"}, {"id":2,"address":{"city":"K\u00f6ln"}},7])";
    // The items are views into `json`, so the string must outlive them.
    const auto items = Json::ArrayItems(json);
    ASSERT_TRUE(items);
    // Walks the enum by number, so the forms tested are those valued from Table to Toon. One added
    // outside that range would not be covered.
    for (int type = static_cast<int>(OutputType::Table); type <= static_cast<int>(OutputType::Toon); ++type) {
        for (const bool noColor : {true, false}) {
            std::string checked;
            OutputTarget out(checked);
            EXPECT_EQ(OutputFormatter::WriteCheckedList(json, *items, static_cast<OutputType>(type),
                                                        "id|name", {}, noColor, out),
                      0);
            EXPECT_EQ(checked, List(json, static_cast<OutputType>(type), "id|name", {}, noColor))
                << type << " " << noColor;
        }
    }
}

// The bad text is written as two literals because a hex escape takes as many hex digits as follow:
// "\xFFb" would be read as one escape. The YAML expectation is split for the same reason.
TEST(OutputFormatter, ABadByteInAResultPrintsAsTheJsonWriterPrintsItOrIsRefused) {
    // The HTTP client checks every body; should a byte that is not UTF-8 get through, no form
    // copies it out as it came.
    const std::string bad =
        "a\xFF"
        "b";
    const std::string list = R"({"pagination":{},"items":[{"id":")" + bad + R"("}]})";
    const std::string object = R"({"id":")" + bad + R"("})";
    const struct {
        OutputType type;
        std::optional<std::string> shown;  // none: refused as invalid JSON
    } cases[] = {
        {OutputType::Json, "a\\uFFFDb"},
        {OutputType::CompactJson, "a\\uFFFDb"},
        {OutputType::Yaml,
         "\"a\xEF\xBF\xBD"
         "b\""},
        {OutputType::Table, "a\\xFFb"},
        {OutputType::Toon, std::nullopt},
        {OutputType::Markdown, std::nullopt},
        {OutputType::CsvUs, std::nullopt},
        {OutputType::Tsv, std::nullopt},
    };
    for (const auto& c : cases) {
        // Paged runs go through WriteList, the others through WriteObject. Of the sixteen
        // combinations three are skipped, an object as Markdown, US CSV or TSV. Of the rest, eight
        // must show the replacement and five must be refused.
        for (const bool paged : {true, false}) {
            std::string text;
            OutputTarget out(text);
            const auto write = [&] {
                if (paged) return OutputFormatter::WriteList(list, c.type, "id", {}, true, out);
                return OutputFormatter::WriteObject(object, c.type, true, out);
            };
            // An object prints as a table of its members in the forms without one of their own.
            if (!c.shown && !(paged || c.type == OutputType::Toon)) continue;
            if (!c.shown) {
                EXPECT_THROW(write(), Json::ParseError) << static_cast<int>(c.type);
                EXPECT_EQ(text, "");
                continue;
            }
            write();
            EXPECT_NE(text.find(*c.shown), std::string::npos) << text;
            // Finding the replacement is not enough, since the raw byte could still appear
            // elsewhere in the output.
            EXPECT_EQ(text.find(bad), std::string::npos) << text;
        }
    }
}
