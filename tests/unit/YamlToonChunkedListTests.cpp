#include <gtest/gtest.h>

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

namespace {

// Lists whose YAML and TOON depend on more than one item: the TOON shape on every item (a later
// item breaks a table or a line of scalars), the names kept per place on the items before.
const std::string_view FixedLists[] = {
    "[]",
    R"([{"id":1,"name":"A"}])",
    R"([{"id":1,"name":"A"},{"id":2,"name":"B"},{"id":3,"name":"C"}])",
    // A table broken by the last item: a member missing, one more, a nested value, another order,
    // a name that is no identifier, a non-object.
    R"([{"a":1,"b":2},{"a":3,"b":4},{"a":5}])",
    R"([{"a":1},{"a":2},{"a":3,"b":4}])",
    R"([{"a":1,"b":2},{"a":3,"b":4},{"a":{"x":[1,2]},"b":5}])",
    R"([{"a":1,"b":[]},{"a":3,"b":4}])",
    R"([{"a":1,"b":2},{"b":3,"a":4}])",
    R"([{"a b":1},{"a b":2}])",
    R"([{"a":1},{"a":2},5])",
    // Scalars on one line, then broken by a container after them.
    R"([1,"two",null,true,-3.5e2,"",", "])",
    R"([1,2,3,[4]])",
    R"([1,2,3,{}])",
    // Values and names that take quotes or escapes, in a table and out of one.
    R"([{"id":"1","v":"a,b"},{"id":"x\ty","v":""},{"id":"true","v":" pad "}])",
    R"([{"first name":"yes","x":"null","y":"#c"},{"first name":"a: b","x":"-1","y":"[1]"}])",
    R"([{"n\u0061me":"\u0085\"","\u00e9":1},{"name":"line\nbreak","é":2},{"name":"~","é":"1e3"}])",
    // Empty and nested containers, lists of lists, tables inside items.
    R"([{},[],{"a":{}},{"a":[]}])",
    R"([[1,2],[[3],[{"a":1},{"a":2}]],{"k":[{"a":1,"b":[2]}]}])",
    R"([{"t":[{"a":1},{"a":-2}],"n":1},{"t":[{"a":3}],"n":2},"s"])",
    R"([{"a":{"b":{"c":1}}},{"a":{"b":{"c":2,"d":3}}}])",
    // Names beyond those kept per place: long, and deep.
    R"([{"a_name_longer_than_any_name_that_is_kept_by_its_place_in_the_items_above":1},)"
    R"({"a_name_longer_than_any_name_that_is_kept_by_its_place_in_the_items_above":2}])",
};

// An object `depth` levels deep around `leaf`.
std::string Nested(int depth, std::string_view leaf) {
    std::string text;
    for (int level = 0; level < depth; ++level) text += "{\"level" + std::to_string(level) + "\":";
    return text.append(leaf).append(static_cast<std::size_t>(depth), '}');
}

std::vector<std::string> Lists() {
    std::vector<std::string> lists(std::begin(FixedLists), std::end(FixedLists));
    // Deeper than the names kept per place.
    lists.push_back(std::string("[")
                        .append(Nested(20, "1"))
                        .append(",")
                        .append(Nested(20, R"({"x":2,"y":3})"))
                        .append("]"));
    // Long enough for several chunks of many items, its table broken by the last one.
    std::string table = "[";
    for (int id = 0; id < 300; ++id)
        table += R"({"id":)" + std::to_string(id) + R"(,"name":"n)" + std::to_string(id) + R"("},)";
    lists.push_back(table + R"({"id":300}])");
    lists.push_back(table.substr(0, table.size() - 1) + "]");
    return lists;
}

// Plans that cut every list into chunks: one item each, or a few, on worker threads or all on
// the calling thread.
const ChunkPlan Plans[] = {{1, 0, 4}, {1, 0, 0}, {40, 0, 3}, {40, 0, 0}};

std::string Printed(const Json::Value& document, OutputType type) {
    std::string text;
    OutputTarget out(text);
    OutputFormatter::WriteScalar(document, type, true, out);
    return text;
}

std::string Listed(std::string_view result, OutputType type) {
    std::string text;
    OutputTarget out(text);
    OutputFormatter::WriteList(result, type, std::nullopt, std::nullopt, true, out);
    return text;
}

std::string CheckedListed(std::string_view list, OutputType type) {
    const auto items = Json::ArrayItems(list);
    EXPECT_TRUE(items);
    std::string text;
    OutputTarget out(text);
    OutputFormatter::WriteCheckedList(list, *items, type, std::nullopt, std::nullopt, true, out);
    return text;
}

}  // namespace

// A list printed in chunks, on worker threads or not, prints as its parsed tree does, at the top,
// as a paged result's items and as joined pages.
TEST(YamlToonChunkedList, PrintsAsTheParsedTreeDoes) {
    for (const OutputType type : {OutputType::Yaml, OutputType::Toon}) {
        for (const std::string& list : Lists()) {
            const std::string paged =
                R"({"pagination":{"page":1,"size":2},"items":)" + list + R"(,"after":[1,{"x":"y"}]})";
            const std::string listPrinted = Printed(Json::Parse(list), type);
            const std::string pagedPrinted = Printed(Json::Parse(paged), type);
            for (const ChunkPlan& plan : Plans) {
                const Output::ScopedChunkPlan scoped(plan);
                const std::string where = list + " as " + (type == OutputType::Yaml ? "YAML" : "TOON") +
                                          " in chunks of " + std::to_string(plan.chunkBytes) + " with " +
                                          std::to_string(plan.workers) + " workers";
                EXPECT_EQ(Listed(list, type), listPrinted) << where;
                EXPECT_EQ(CheckedListed(list, type), listPrinted) << where;
                EXPECT_EQ(Listed(paged, type), pagedPrinted) << where;
            }
        }
    }
}
