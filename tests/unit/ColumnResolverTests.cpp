/*
 * Checks how ColumnResolver turns JSON items into table cells, headers and default columns. Most
 * tests are tables of inputs with the exact text expected; the one for ItemColumns instead takes
 * the cells from the parsed tree as its reference and requires the reader without a tree to agree.
 * Number and date formats depend on a hint, which Resolve derives from the path and the Format
 * functions take directly. Dates also depend on the time zone and on the static ShowTime, both of
 * which LocalTime sets and puts back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ColumnResolver.h"

using namespace Korvane::Cli;
using Output::ColumnResolver;

namespace {

// Sets TZ (a POSIX rule, so no time-zone database is needed) and ShowTime for one test.
class LocalTime {
  public:
    LocalTime(const char* tz, bool showTime) {
        // Copied into a string before setenv, which may make the pointer from getenv invalid.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; some of its time functions would otherwise go on with
        // the old zone.
        tzset();
        ColumnResolver::ShowTime = showTime;
    }
    ~LocalTime() {
        // An unset TZ means the system's zone and an empty one means UTC, so "was not set" is kept
        // apart and undone with unsetenv.
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        // Goes back to false, not to an earlier value, so scopes that ask for the time cannot be
        // nested.
        ColumnResolver::ShowTime = false;
    }

  private:
    std::optional<std::string> old_;
};

}  // namespace

TEST(ColumnResolver, ResolvesPathsCaseInsensitivelyFirstMatchWinning) {
    // The path "." splits into two empty segments, which match the two empty names and reach
    // "deep". "id." looks for an empty name inside a number and finds nothing.
    const Json::Value item = Json::Parse(R"({
        "id": 7, "ID": 8, "name": "plain", "customer": {"Name": "Acme", "tags": [1, 2, 3], "geo": {"x": 1}},
        "nothing": null, "flag": false, "empty": [], "": {"": "deep"}
    })");
    const struct {
        const char* path;
        const char* cell;
    } cases[] = {
        {"Id", "7"},                   // the earlier of two members that differ in case
        {"customer.name", "Acme"},     // nested, case-insensitive
        {"CUSTOMER.NAME", "Acme"},     //
        {"name.first", ""},            // through a string
        {"missing", ""},               //
        {"customer.missing.x", ""},    //
        {"nothing", ""},               // null
        {"flag", "false"},             //
        {"customer.geo", "{\u2026}"},  // an object
        {"customer.tags", "3 items"},  // an array: no singular form
        {"empty", "0 items"},          //
        {".", "deep"},                 // empty segments are kept and matched
        {"id.", ""},                   //
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnResolver::Resolve(item, c.path), c.cell) << c.path;
    // A segment is a member name, not an index: "0" does not reach into an array.
    EXPECT_EQ(ColumnResolver::Resolve(Json::Parse("[1]"), "0"), "");
}

// The columns of a list read from its checked text, without a tree, give the cells the parsed
// items give: through escapes, blanks, nesting, brackets inside strings, and items whose names
// change from one to the next.
TEST(ColumnResolver, ItemColumnsFromTextMatchTheParsedItems) {
    const std::vector<std::string> columns = {"Id",      "customer.name", "CUSTOMER.TAGS", "note", "flag",
                                              "nothing", "geo",           "x.y",           ".",    "missing"};
    const std::string list = R"([
        {"id": 7, "ID": 8, "customer": {"Name": "Acme", "tags": [1, "]", {"a": "}"}]}, "note": "say \"hi\"\\",
         "flag": false, "nothing": null, "geo": {"x": [1]}, "x": {"y": "z\u00e9"}, "": {"": "deep"}},
        {"n\u006fte": "escaped name", "Id" : "second" , "customer" : [ ] , "flag":true},
        {"x": 1, "id": -1.5e3, "note": "", "customer": {"tags": []}},
        [1, 2], "text", 12, {},
        {"a":1,"b":2,"c":3,"d":4,"note":"five","e":6}
    ])";
    const Json::Value parsed = Json::Parse(list);
    const auto texts = Json::ArrayItems(list);
    ASSERT_TRUE(texts);
    // One object reads the whole list, so what it remembers from one item must not spoil the next,
    // whose names stand in other places or are absent.
    Output::ItemColumns fromText(columns);
    for (std::size_t item = 0; item < texts->size(); ++item) {
        const auto& values = fromText.Find(Output::JsonView((*texts)[item]));
        for (std::size_t column = 0; column < columns.size(); ++column) {
            // The cell is a view that may point into this string, so the string has to live until
            // the comparison is done.
            std::string scratch;
            // A column that was not found has no value, and its cell is empty, as Resolve gives
            // for a missing path.
            const std::string_view cell =
                values[column] ? ColumnResolver::CellText(*values[column], columns[column], scratch) : "";
            EXPECT_EQ(cell, ColumnResolver::Resolve(parsed.Items()[item], columns[column]))
                << "item " << item << ", column " << columns[column];
        }
    }
}

TEST(ColumnResolver, Headers) {
    // The header is the last segment with its first letter raised and a space where a capital
    // follows a small letter. So "aBC" is split once, between a and B, while "URLPath" and "x1Y"
    // have no such place and stay whole.
    const struct {
        const char* path;
        const char* header;
    } cases[] = {
        {"number", "Number"},
        {"companyName", "Company Name"},
        {"customer.firstName", "First Name"},
        {"id", "Id"},
        {"totalAmountVat", "Total Amount Vat"},
        {"vatRate", "Vat Rate"},
        {"a.b.c", "C"},
        {"already Split", "Already Split"},
        {"URLPath", "URLPath"},
        {"aBC", "A BC"},
        {"name.", ""},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
        {" lead", " lead"},
        {"x1Y", "X1Y"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnResolver::Header(c.path), c.header) << c.path;
}

TEST(ColumnResolver, AutoColumnsAreTheScalarMembersInOrder) {
    const Json::Value item = Json::Parse(R"({"b":1,"o":{},"a":"x","arr":[],"n":null,"b":true})");
    // Null counts as a scalar, objects and arrays do not, and a repeated name is listed twice.
    EXPECT_EQ(ColumnResolver::AutoColumns(item), (std::vector<std::string>{"b", "a", "n", "b"}));
    EXPECT_TRUE(ColumnResolver::AutoColumns(Json::Parse("[1]")).empty());
    EXPECT_TRUE(ColumnResolver::AutoColumns(Json::Parse("\"x\"")).empty());
}

TEST(ColumnResolver, AmountsInN2FormOnlyUnderAnAmountHint) {
    const struct {
        // Numbers come as their JSON text, so digits that a double would lose survive:
        // 12345678901234567890.125 keeps all 20 before the point and rounds its half up to .13.
        // The largest decimal is 2^96 - 1; one more, or an exponent too big to convert, comes back
        // as it was written.
        const char* number;
        const char* hint;
        const char* cell;
    } cases[] = {
        {"1234.5", "totalamount", "1,234.50"},
        {"2.345", "price", "2.35"},  // half away from zero
        {"-2.345", "price", "-2.35"},
        {"-1234.567", "tax", "-1,234.57"},
        {"0.005", "cost", "0.01"},
        {"0.004", "cost", "0.00"},
        {"-0.004", "cost", "0.00"},  // no negative zero
        {"1234567", "subtotal", "1,234,567.00"},
        {"100", "amount", "100.00"},
        {"1e3", "amount", "1,000.00"},
        {"1.5E-1", "amount", "0.15"},
        {"-0", "amount", "0.00"},
        {"12345678901234567890.125", "amount", "12,345,678,901,234,567,890.13"},
        {"79228162514264337593543950335", "amount", "79,228,162,514,264,337,593,543,950,335.00"},
        {"79228162514264337593543950336", "amount", "79228162514264337593543950336"},  // beyond a decimal
        {"1e30", "amount", "1e30"},
        {"1e-400", "amount", "0.00"},
        {"1e99999999999999999999", "amount", "1e99999999999999999999"},
        // A decimal keeps 28 decimals: the nines round up to 0.005 before the two-decimal rounding.
        {"0.00499999999999999999999999999999", "amount", "0.01"},
        {"0.0049999999", "amount", "0.00"},
        {"1234.5", "quantity", "1234.5"},
        {"1e3", "quantity", "1e3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnResolver::FormatNumber(c.number, c.hint), c.cell) << c.number;

    // Through Resolve the hint is taken from the path, so these calls also cover how it is
    // derived.
    const Json::Value item = Json::Parse(R"({"totalAmount":1234.5,"quantity":1234.5,"taxRate":19})");
    EXPECT_EQ(ColumnResolver::Resolve(item, "TotalAmount"), "1,234.50");  // hint in lower case
    EXPECT_EQ(ColumnResolver::Resolve(item, "quantity"), "1234.5");
    EXPECT_EQ(ColumnResolver::Resolve(item, "taxRate"), "19.00");  // "tax" occurs in "taxrate"
}

TEST(ColumnResolver, DatesUnderADateHint) {
    // A time without a zone is shown as written, while one with a zone is moved to local time:
    // 20:30 at +02:00 is 18:30 UTC and 03:30 the next day at UTC+9. The date alone may change with
    // it, as for the last evening of 2024.
    const struct {
        const char* text;
        const char* dateOnly;
        const char* withTime;
    } cases[] = {
        {"2024-05-01T13:45:10", "2024-05-01", "2024-05-01 13:45"},
        {"2024-05-01T13:45:10.1234567", "2024-05-01", "2024-05-01 13:45"},
        {"2024-05-01 13:45", "2024-05-01", "2024-05-01 13:45"},
        {"2024-05-01", "2024-05-01", "2024-05-01 00:00"},
        {"2024-5-1", "2024-05-01", "2024-05-01 00:00"},
        // With a zone: shown in local time, here UTC+9.
        {"2024-05-01T20:30:00Z", "2024-05-02", "2024-05-02 05:30"},
        {"2024-05-01T20:30:00.5+02:00", "2024-05-02", "2024-05-02 03:30"},
        {"2024-12-31T23:00:00-0100", "2025-01-01", "2025-01-01 09:00"},
        {"2024-02-29T00:00:00+09", "2024-02-29", "2024-02-29 00:00"},
        // Not dates: unchanged.
        {"paid", "paid", "paid"},
        {"2024-02-30", "2024-02-30", "2024-02-30"},
        {"2023-02-29", "2023-02-29", "2023-02-29"},
        {"2024-05-01T24:00:00", "2024-05-01T24:00:00", "2024-05-01T24:00:00"},
        {"2024-05-01T13:45:00+", "2024-05-01T13:45:00+", "2024-05-01T13:45:00+"},
        {"2024-05-01x", "2024-05-01x", "2024-05-01x"},
        {"", "", ""},
    };
    for (bool showTime : {false, true}) {
        // In a POSIX rule the sign counts westward, so "UTC-9" is nine hours ahead of UTC. The
        // object ends with each pass, before the next one reads TZ.
        LocalTime tz("UTC-9", showTime);
        for (const auto& c : cases)
            EXPECT_EQ(ColumnResolver::FormatString(c.text, "createdat"), showTime ? c.withTime : c.dateOnly)
                << c.text;
    }
    LocalTime tz("UTC+5", false);  // five hours behind UTC: the previous day
    // 02:00 UTC less five hours is 21:00 on the day before.
    EXPECT_EQ(ColumnResolver::FormatString("2024-05-01T02:00:00Z", "date"), "2024-04-30");
    // Without a date hint even a valid date stays as it is.
    EXPECT_EQ(ColumnResolver::FormatString("2024-05-01T02:00:00Z", "number"), "2024-05-01T02:00:00Z");

    // "status" holds the hint "at": words stay, dates become dates.
    const Json::Value item = Json::Parse(R"({"status":"paid","statusSince":"2024-05-01T10:00:00"})");
    EXPECT_EQ(ColumnResolver::Resolve(item, "status"), "paid");
    EXPECT_EQ(ColumnResolver::Resolve(item, "statusSince"), "2024-05-01");
}
