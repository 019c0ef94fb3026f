/*
 * Renders JSON text as framed tables and compares the result, character for character in the
 * layout tests, with frames written out in the expected strings. ListTable and ObjectTable parse
 * the JSON, let the renderer write one of its two views into a local string and return that
 * string. Their defaults are no width and no colour, so a test that names neither sees the
 * redirected, uncoloured form. FitWidths, Truncate and FormatRow are also called directly, with
 * widths and texts that the JSON route would not hand them. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/output/TableRenderer.h"

using namespace Korvane::Cli;
using Output::OutputTarget;
using Output::TableRenderer;

namespace {

// The table of a list as printed to a terminal of the given width (none: redirected).
std::string ListTable(std::string_view json, std::vector<std::string> columns, std::optional<int> width = {},
                      bool noColor = true) {
    std::string text;
    // The target writes into text, so text has to be declared first and outlive it.
    OutputTarget out(text, width);
    TableRenderer::RenderArray(Json::Parse(json), columns, noColor, out);
    return text;
}

std::string ObjectTable(std::string_view json, std::optional<int> width = {}, bool noColor = true) {
    std::string text;
    OutputTarget out(text, width);
    TableRenderer::RenderObject(Json::Parse(json), noColor, out);
    return text;
}

// The frame characters take several bytes in UTF-8, so the string constructor that repeats a
// single char cannot build them. A count of zero or less gives an empty string.
std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.append(s);
    return out;
}

}  // namespace

TEST(TableRenderer, ListTableLayoutWithNumericAlignment) {
    // The first non-null value decides that "n" is numeric; headers stay left-aligned.
    const std::string json =
        R"([{"id":1,"name":"Acme","n":null},{"id":22,"name":"B\u00e9","n":12},{"id":3}])";
    // A column is as wide as its longest header or cell, and the border adds one blank on each
    // side: "22" gives width 2 and four dashes. "Bé" is three bytes but counts as two, or its row
    // would end one place early. Null and an absent field both print as blanks, as the first and
    // third rows of "n" show.
    EXPECT_EQ(ListTable(json, {"id", "name", "n"}),
              "┌────┬──────┬────┐\n"
              "│ Id │ Name │ N  │\n"
              "├────┼──────┼────┤\n"
              "│  1 │ Acme │    │\n"
              "│ 22 │ Bé   │ 12 │\n"
              "│  3 │      │    │\n"
              "└────┴──────┴────┘\n");
}

TEST(TableRenderer, BoldHeadersUnlessColourIsOff) {
    const std::string coloured = ListTable(R"([{"id":1}])", {"id"}, {}, false);
    // The escape sequences enclose the header text alone and take no part in the width: "Id" still
    // fills a column of two, with the usual single blank on either side.
    EXPECT_NE(coloured.find("│ \x1b[1mId\x1b[0m │"), std::string::npos) << coloured;
    EXPECT_EQ(ListTable(R"([{"id":1}])", {"id"}).find('\x1b'), std::string::npos);
}

TEST(TableRenderer, FitsTheTerminalByHidingColumnsFromTheRight) {
    // The texts are 5, 30, 30 and 20 long. A frame needs each width plus 3, and 1 for the closing
    // edge, so all four columns take 85 + 12 + 1 = 98 and do not fit in 80. Without "d" it is 65 +
    // 9 + 1 = 75, which fits.
    const std::string json = "[{\"a\":\"" + std::string(5, 'a') + "\",\"b\":\"" + std::string(30, 'b') +
                             "\",\"c\":\"" + std::string(30, 'c') + "\",\"d\":\"" + std::string(20, 'd') +
                             "\"}]";
    // A hidden column leaves its mark on the right edge of header and data lines, which turns from
    // │ to ╎. The corners and the junction line keep their usual characters.
    const std::string expected = "┌" + Repeat("─", 7) + "┬" + Repeat("─", 32) + "┬" + Repeat("─", 32) +
                                 "┐\n" + "│ A     │ B" + std::string(29, ' ') + " │ C" +
                                 std::string(29, ' ') + " ╎\n" + "├" + Repeat("─", 7) + "┼" +
                                 Repeat("─", 32) + "┼" + Repeat("─", 32) + "┤\n" + "│ aaaaa │ " +
                                 std::string(30, 'b') + " │ " + std::string(30, 'c') + " ╎\n" + "└" +
                                 Repeat("─", 7) + "┴" + Repeat("─", 32) + "┴" + Repeat("─", 32) + "┘\n";
    EXPECT_EQ(ListTable(json, {"a", "b", "c", "d"}, 80), expected);
    // Redirected: never fitted. Narrower than 40: fitted to 40.
    EXPECT_EQ(ListTable(json, {"a", "b", "c", "d"}).find("╎"), std::string::npos);
    // At 40 only "a" is left, since "a" and "b" together need 35 + 6 + 1 = 42. That is also why 42
    // is the first width whose table differs from the one at 40.
    EXPECT_EQ(ListTable(json, {"a", "b", "c", "d"}, 10), ListTable(json, {"a", "b", "c", "d"}, 40));
    EXPECT_NE(ListTable(json, {"a", "b", "c", "d"}, 42), ListTable(json, {"a", "b", "c", "d"}, 40));
}

TEST(TableRenderer, FitWidths) {
    // A fitted width of -1 marks a hidden column; the others keep their width, as columns are
    // dropped and not squeezed. The pairs 42 and 41 pin the limit to the exact character: 5 + 30 +
    // 6 + 1 = 42 still fits, one less hides the second column. An empty list of widths stays
    // empty.
    const struct {
        std::vector<int> widths;
        int max;
        std::vector<int> fitted;
    } cases[] = {
        {{5, 30, 30, 20}, 80, {5, 30, 30, -1}},
        {{5, 30, 30, 20}, 98, {5, 30, 30, 20}},
        {{5, 30, 30, 20}, 42, {5, 30, -1, -1}},
        {{5, 30, 30, 20}, 41, {5, -1, -1, -1}},
        {{100, 1, 1}, 40, {100, -1, -1}},  // the first column is never hidden
        {{100}, 40, {100}},
        {{}, 40, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TableRenderer::FitWidths(c.widths, c.max), c.fitted);
}

TEST(TableRenderer, CutsCellsAt40CodeUnitsButNeverHeaders) {
    const std::string forty(40, 'x');
    // Exactly 40 units stay whole, and 41 become 39 and the ellipsis. Each emoji counts as two
    // UTF-16 units, so 21 of them make 42. With the ellipsis there is room for 39 units, and a
    // twentieth emoji would reach 40, so 19 are kept: 38 units and the ellipsis. The column is
    // then 39 wide, measured on the cut text. The fourth name has no field in the object, so its
    // cell is 50 blanks under an uncut header.
    const std::string json = "[{\"a\":\"" + forty + "\",\"b\":\"" + forty + "y\",\"c\":\"" +
                             Repeat("\xF0\x9F\x98\x80", 21) + "\"}]";
    const std::string table = ListTable(json, {"a", "b", "c", std::string(50, 'h')});
    EXPECT_NE(table.find("│ " + forty + " │ " + std::string(39, 'x') + "… │ " +
                         Repeat("\xF0\x9F\x98\x80", 19) + "… │ " + std::string(50, ' ') + " │"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("│ H" + std::string(49, 'h') + " │"), std::string::npos);
    EXPECT_EQ(TableRenderer::Truncate("abcdef", 4), "abc…");
    EXPECT_EQ(TableRenderer::Truncate("abcd", 4), "abcd");
}

// Widths narrower than the texts come only from a caller: the line still closes its frame.
TEST(TableRenderer, ARowCutsTextsWiderThanTheirColumn) {
    // The ellipsis counts towards the width: "abcdef" in 4 becomes three letters and the ellipsis.
    // In "ab😀" the emoji would need units 3 and 4 of a width of 3, so it goes as a whole. A width
    // of 0 still shows the ellipsis, which makes that cell one place wider than asked.
    const struct {
        TableRenderer::Row cells;
        std::vector<int> widths;
        bool header;
        std::string line;
    } cases[] = {
        {{"abcdef", "12345"}, {4, 3}, false, "│ abc… │ 12… │"},
        {{"abcdef", "12345"}, {4, 3}, true, "│ \x1b[1mabc…\x1b[0m │ \x1b[1m12…\x1b[0m │"},
        {{"ab\xF0\x9F\x98\x80", "7"}, {3, 3}, false, "│ ab… │   7 │"},
        {{"xyz", ""}, {0, 2}, false, "│ … │    │"},
        {{"a"}, {1, 5}, false, "│ a │       │"},  // a missing cell shows empty
    };
    for (const auto& c : cases) {
        std::string line = "before";
        // The flags {false, true} align the second column to the right, which shows where the text
        // is shorter than the width: "7" in 3 gets two blanks before it. The string starts as
        // "before" because FormatRow appends; clearing it first would fail each case.
        TableRenderer::FormatRow(line, c.cells, c.widths, std::vector<bool>{false, true}, 2, 0, false,
                                 c.header);
        EXPECT_EQ(line, "before" + c.line) << c.line;
    }
}

TEST(TableRenderer, EmptyListsShowANoticeInsideTheFrame) {
    // The notice spans all columns, so the line under the header closes them with ┴ and the bottom
    // border has no junctions. Between the edges there are 4 + 1 + 14 = 19 places, which the
    // notice fills with one blank, its 12 characters and 6 more blanks.
    EXPECT_EQ(ListTable("[]", {"id", "companyName"}),
              "┌────┬──────────────┐\n"
              "│ Id │ Company Name │\n"
              "├────┴──────────────┤\n"
              "│ (no results)      │\n"
              "└───────────────────┘\n");
    // Too narrow for the notice: the last column widens so that the frame stays closed.
    EXPECT_EQ(ListTable("[]", {"id"}),
              "┌──────────────┐\n"
              "│ Id           │\n"
              "├──────────────┤\n"
              "│ (no results) │\n"
              "└──────────────┘\n");
    // No columns at all: the frame still holds the notice.
    EXPECT_EQ(ListTable("[]", {}),
              "┌──────────────┐\n"
              "│              │\n"
              "├──────────────┤\n"
              "│ (no results) │\n"
              "└──────────────┘\n");
    // Hidden columns: the notice line ends with the same edge as the header line.
    const std::string wide(50, 'h');
    // The first column stays although its 50 exceed the terminal, and "b" is hidden. The space
    // inside is 52: one blank, the 12 characters of the notice and 39 blanks.
    EXPECT_EQ(ListTable("[]", {wide, "b"}, 40), "┌" + Repeat("─", 52) + "┐\n│ H" + std::string(49, 'h') +
                                                    " ╎\n├" + Repeat("─", 52) + "┤\n│ (no results)" +
                                                    std::string(39, ' ') + "╎\n└" + Repeat("─", 52) + "┘\n");
}

TEST(TableRenderer, NoColumnsAndNonArrays) {
    // With no columns each object still gives a line, so two items make two empty rows below the
    // header. A value of the wrong kind is different: it prints nothing, not even a frame.
    EXPECT_EQ(ListTable(R"([{"a":1},{"a":2}])", {}), "┌┐\n││\n├┤\n││\n││\n└┘\n");
    EXPECT_EQ(ListTable(R"({"a":1})", {"a"}), "");
    EXPECT_EQ(ListTable("null", {"a"}), "");
    EXPECT_EQ(ObjectTable("[1]"), "");
    EXPECT_EQ(ObjectTable("\"x\""), "");
}

TEST(TableRenderer, ObjectViewFlattensObjectsAndListsItsArrays) {
    // Each kind of member takes its own path. Nested objects become rows whose names are joined
    // with " - ", and an empty object gives no row. An array of objects at the top gets its own
    // table with its count, while "tags", "empty" and the array inside "address" are left out, as
    // is the object "sub" within an item. Numbers sit on the left under Value but on the right in
    // the table of "lines".
    const std::string json = R"({"id":12,"address":{"city":"Köln","geo":{"lat":50.9},"lines":[1],"none":{}},
        "tags":["a","b"],"lines":[{"sku":"A-1","qty":2,"sub":{"x":1}}],"empty":[],"active":true,"note":null,
        "createdAt":"2024-05-01T13:45:00Z","totalAmount":1234.5})";
    EXPECT_EQ(ObjectTable(json),
              "┌─────────────────────┬──────────────────────┐\n"
              "│ Field               │ Value                │\n"
              "├─────────────────────┼──────────────────────┤\n"
              "│ Id                  │ 12                   │\n"
              "│ Address - City      │ Köln                 │\n"
              "│ Address - Geo - Lat │ 50.9                 │\n"
              "│ Active              │ true                 │\n"
              "│ Note                │                      │\n"
              "│ Created At          │ 2024-05-01T13:45:00Z │\n"
              "│ Total Amount        │ 1234.5               │\n"
              "└─────────────────────┴──────────────────────┘\n"
              "\n"
              "Lines (1)\n"
              "┌─────┬─────┐\n"
              "│ Sku │ Qty │\n"
              "├─────┼─────┤\n"
              "│ A-1 │   2 │\n"
              "└─────┴─────┘\n");
}

TEST(TableRenderer, ObjectViewHidesALongValueColumnOnANarrowTerminal) {
    // Values in this view are not cut at 40, so the column is 100 wide and the frame would need 11
    // + 100 + 6 + 1 = 118. Only Field is left at 80.
    const std::string json = "{\"description\":\"" + std::string(100, 'x') + "\"}";
    EXPECT_EQ(ObjectTable(json, 80),
              "┌─────────────┐\n"
              "│ Field       ╎\n"
              "├─────────────┤\n"
              "│ Description ╎\n"
              "└─────────────┘\n");
    EXPECT_NE(ObjectTable(json).find(std::string(100, 'x')), std::string::npos);  // not cut
}

TEST(TableRenderer, AValueWiderThanAKeptWidthIsShownWhole) {
    // Widths are kept in 16 bits; one beyond them is measured again, so the frame still fits.
    for (const int length : {0xFFFE, 0xFFFF, 70000}) {
        const std::string value(static_cast<std::size_t>(length), 'x');
        const std::string table = ObjectTable("{\"note\":\"" + value + "\"}");
        // The border is compared apart from the row, so a wrong width shows even if the value
        // itself is printed whole. The first column is 5 wide because of the header "Field", which
        // gives the 7 dashes and the extra blank after "Note".
        EXPECT_TRUE(table.starts_with("┌" + Repeat("─", 7) + "┬" + Repeat("─", length + 2) + "┐\n"))
            << length;
        EXPECT_NE(table.find("│ Note  │ " + value + " │\n"), std::string::npos) << length;
    }
}

TEST(TableRenderer, DataNeverReachesTheTerminalAsControlCharacters) {
    // An erase-line and carriage return that would overwrite the row, an OSC title that never
    // ends, a C1 CSI and a right-to-left override, in names and values alike.
    const std::string json = R"([{"name":"A\u001b[2K\rFAKE","t\u001b]0;x":"\u009b2J\u202Eabc"}])";
    // The column is asked for by its raw name, ESC included, and still finds its field: escaping
    // applies to what is shown, not to the lookup. Widths count the shown form, so ESC takes two
    // places and U+009B six.
    EXPECT_EQ(ListTable(json, {"name", "t\x1b]0;x"}),
              "┌──────────────┬───────────────────┐\n"
              "│ Name         │ T\\e]0;x           │\n"
              "├──────────────┼───────────────────┤\n"
              "│ A\\e[2K\\rFAKE │ \\u009B2J\\u202Eabc │\n"
              "└──────────────┴───────────────────┘\n");
    // The cut at 40 counts the escapes as shown and never splits one.
    const std::string table = ListTable("[{\"a\":\"" + std::string(36, 'x') + "\\u001b[1m\"}]", {"a"});
    // ESC shows as two characters, so the text is 36 + 5 = 41 long and 39 of them are kept, ending
    // after "\e[".
    EXPECT_NE(table.find("│ " + std::string(36, 'x') + "\\e[… │"), std::string::npos) << table;
    // Here place 39 would fall between the backslash and its "e", so the cut moves back to 38.
    const std::string split = ListTable("[{\"a\":\"" + std::string(38, 'x') + "\\u001bz\"}]", {"a"});
    EXPECT_NE(split.find("│ " + std::string(38, 'x') + "… │"), std::string::npos) << split;

    const std::string object = ObjectTable(R"({"n\u0007":"v\u001b]52;c;eA==\u001b\\","o":{"k\r":"\u0085"},
                                              "rows\u001b[A":[{"x\u001b":"y\u001b"}]})");
    // This search proves something only because colour is off; bold headers would bring in ESC
    // characters of the renderer's own.
    EXPECT_EQ(object.find('\x1b'), std::string::npos) << object;
    EXPECT_EQ(object.find('\x07'), std::string::npos) << object;
    for (const std::string shown : {"│ N\\u0007 ", "│ v\\e]52;c;eA==\\e\\ ", "│ O - K\\r ", "│ \\u0085 ",
                                    "Rows\\e[A (1)", "│ X\\e ", "│ y\\e "})
        EXPECT_NE(object.find(shown), std::string::npos) << shown << "\n" << object;
}
