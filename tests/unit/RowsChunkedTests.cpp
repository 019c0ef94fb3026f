#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli;
using Output::ChunkPlan;
using Output::OutputFormatter;
using Output::OutputTarget;
using Output::OutputType;
using Output::ScopedChunkPlan;

// CSV, TSV, Markdown and the table of a list cut into runs of items, each run written on its
// own (on worker threads or not), print exactly what the list printed as one run.
namespace {

constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

// Items that end up in different runs once every item is a run of its own: the cells, widths and
// column kinds that a run decides alone must come out as those of the whole list.
const std::string VariedItems = R"([
  {"id": null, "name": "plain", "city": {"name": "Oslo"}, "amount": null, "createdAt": null},
  {"id": 2, "name": "quote \" semicolon ; comma , tab \t bar | end", "city": {"name": "A\r\nB"},
   "amount": 1234.5, "createdAt": "2024-03-01T10:00:00Z", "flag": true},
  {"name": "line\nbreak and a lone\rreturn", "tags": [1, 2, 3], "nested": {"x": 1}, "flag": false},
  "a string item", 42, null, [1, 2],
  {"id": 3, "name": "\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd\u5bbd wide",
   "city": {"name": "\ud83d\ude00 astral \ud83d\ude00"}, "amount": "not a number"},
  {"ID": 4, "NAME": "\u001b[31mred\u001b[0m \u202e bidi \u0007", "city": null, "amount": -0.005},
  {"id": "five", "name": "a very long name that is far wider than forty characters, cut in a table",
   "amount": 99999999999999999999999999999999, "createdAt": "not a date"}
])";

constexpr std::string_view Columns = "id|name|city.name|amount|createdAt|flag|tags|nested|missing";

struct Target {
    const char* name;
    std::optional<int> width;  // none: a file or a pipe
};

const Target Targets[] = {{"file", std::nullopt}, {"wide terminal", 250}, {"narrow terminal", 60}};

const OutputType RowForms[] = {OutputType::Table, OutputType::Markdown, OutputType::CsvEu, OutputType::CsvUs,
                               OutputType::Tsv};

struct PlanCase {
    const char* name;
    ChunkPlan plan;
};

const PlanCase Plans[] = {
    {"threads, every item a run", {1, 0, 4}},
    {"calling thread, every item a run", {1, 0, 0}},
    {"threads, runs of a few items", {100, 0, 3}},
};

const ChunkPlan OneRun{Unlimited, Unlimited, 0};

std::string Listed(std::string_view result, OutputType type, const std::optional<std::string>& columns,
                   const Target& target) {
    std::string text;
    OutputTarget out(text, target.width);
    EXPECT_EQ(OutputFormatter::WriteList(result, type, std::nullopt, columns, true, out), 0);
    return text;
}

// For every row form and target, what the list prints as one run, then print(type, target)
// under each plan, which must print the same.
template <typename Print>
void ExpectSameInEveryPlan(const std::string& result, const std::optional<std::string>& columns,
                           Print print) {
    for (const OutputType type : RowForms) {
        for (const Target& target : Targets) {
            SCOPED_TRACE("form " + std::to_string(static_cast<int>(type)) + ", " + target.name);
            std::string whole;
            {
                const ScopedChunkPlan plan(OneRun);
                whole = Listed(result, type, columns, target);
            }
            for (const PlanCase& plan : Plans) {
                const ScopedChunkPlan scoped(plan.plan);
                EXPECT_EQ(print(type, target), whole) << plan.name;
            }
        }
    }
}

}  // namespace

TEST(RowsChunked, ListsPrintTheSameInRunsAsWhole) {
    const std::string one = R"([{"id": 1, "name": "x;\"y\"", "createdAt": "2024-01-02"}])";
    const struct {
        const char* name;
        std::string result;
        std::optional<std::string> columns;  // none: the first item's scalar members
    } cases[] = {
        {"varied items", VariedItems, std::string(Columns)},
        {"varied items, their own columns", VariedItems, std::nullopt},
        {"no columns", VariedItems, std::string()},
        {"one item", one, std::nullopt},
        {"an empty list", "[]", std::string("id|name")},
        {"headers wider than any cell", R"([{"a": 1}, {"a": 22}, {"a": null}])",
         std::string("a|aVeryLongColumnNameThatIsWiderThanItsCells")},
        {"a paged result",
         R"({"pagination": {"pageIndex": 1, "totalCount": 11}, "items": )" + VariedItems + "}",
         std::string(Columns)},
    };
    for (const auto& listCase : cases) {
        SCOPED_TRACE(listCase.name);
        ExpectSameInEveryPlan(listCase.result, listCase.columns, [&](OutputType type, const Target& target) {
            return Listed(listCase.result, type, listCase.columns, target);
        });
    }
}

TEST(RowsChunked, JoinedPagesPrintTheSameInRunsAsWhole) {
    const Json::Value parsed = Json::Parse(VariedItems);
    std::vector<std::string> texts;
    for (const Json::Value& item : parsed.Items())
        texts.push_back(OutputFormatter::JsonToString(item, false));
    const std::vector<std::string_view> items(texts.begin(), texts.end());
    const std::optional<std::string> columns(Columns);
    ExpectSameInEveryPlan(VariedItems, columns, [&](OutputType type, const Target& target) {
        std::string joined;
        OutputTarget out(joined, target.width);
        OutputFormatter::WriteCheckedList("[]", items, type, std::nullopt, columns, true, out);
        return joined;
    });
}
