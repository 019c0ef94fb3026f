#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ChunkedList.h"
#include "Korvane.Cli/output/OutputFormatter.h"

using namespace Korvane::Cli::Output;
namespace Http = Korvane::Cli::Http;
namespace Json = Korvane::Cli::Json;

namespace {

// A list long enough to fill several of the writer's blocks.
std::string LongList() {
    std::string text = "[";
    for (int i = 0; i < 1500; ++i)
        text += std::string(i == 0 ? "" : " ,\n") + R"({"id":)" + std::to_string(i) +
                R"(,"n":"caf\u00e9 <\"x\">","t":[true,null]})";
    return text + "]";
}

const std::string Results[] = {
    "[]",
    " [ \n ] ",
    R"(["one"])",
    " [ {\"a\" : 1 ,\"b\":[ ]} ,\n\"x\\u00e9\\ud83d\\ude00\" ,\t[1,[2,{}]] , null,true , -1.5e3 , {} ]\r\n",
    R"(["<&>'\"\\/`+", "\u0000\u001f\u007f", "\\u0041"])",
    R"({"pagination":{"page":1,"items":[9]},"items":[{"id":1},{"id":2,"tags":["x"]}]})",
    R"({ "items" : [ 1 , 2 , 3 ] , "pagination" : { "next" : null } })",
    R"({"a":{"b":[]},"items":[],"z":"end"})",
    R"({"items":[[[[1]]]],"items":[2]})",
    // No list: written whole.
    R"({"items":{"a":[1,2]}})",
    R"("items")",
    LongList(),
};

const ChunkPlan Plans[] = {
    {1, 0, 4},   // every item its own chunk, on workers
    {1, 0, 0},   // every item its own chunk, on this thread
    {40, 0, 3},  // chunks of a few items
};

std::string Printed(std::string_view result, OutputType type, bool noColor, std::optional<int> width,
                    bool asObject) {
    std::string text;
    OutputTarget out(text, width);
    if (asObject) {
        OutputFormatter::WriteObject(result, type, noColor, out);
    } else {
        OutputFormatter::WriteList(result, type, std::nullopt, std::nullopt, noColor, out);
    }
    return text;
}

}  // namespace

// The JSON forms of a list cut into chunks, on workers or not, print as the whole document does,
// to a file and to a terminal.
TEST(JsonChunkedList, AListInChunksPrintsAsTheWholeDocument) {
    for (const std::string& result : Results) {
        for (const OutputType type : {OutputType::Json, OutputType::CompactJson, OutputType::ColoredJson}) {
            for (const bool noColor : {false, true}) {
                for (const std::optional<int> width : {std::optional<int>(), std::optional<int>(80)}) {
                    const std::string whole = Printed(result, type, noColor, width, true);
                    for (const ChunkPlan& plan : Plans) {
                        const ScopedChunkPlan scoped(plan);
                        EXPECT_EQ(Printed(result, type, noColor, width, false), whole)
                            << result.substr(0, 60) << " form " << static_cast<int>(type) << " chunk "
                            << plan.chunkBytes << " workers " << plan.workers;
                    }
                }
            }
        }
    }
}

// The joined pages of a list print as the array they make.
TEST(JsonChunkedList, JoinedPagesInChunksPrintAsTheirArray) {
    const std::vector<std::vector<std::string_view>> pages = {
        {}, {R"({"id":1})"}, {R"({"id":1,"n":"\u00e9"})", "[ 2 , {} ]", "\"\\\"\"", "null"}};
    for (const auto& items : pages) {
        Http::JoinedList list;
        for (const std::string_view item : items) list.Append(item);
        list.Close();
        const std::vector<std::string_view> texts = list.Items();
        for (const OutputType type : {OutputType::Json, OutputType::CompactJson, OutputType::ColoredJson}) {
            const std::string whole = Printed(list.Text(), type, false, std::nullopt, true);
            for (const ChunkPlan& plan : Plans) {
                const ScopedChunkPlan scoped(plan);
                std::string text;
                OutputTarget out(text);
                OutputFormatter::WriteCheckedList(list.Text(), texts, type, std::nullopt, std::nullopt, false,
                                                  out);
                EXPECT_EQ(text, whole) << list.Text() << " form " << static_cast<int>(type);
            }
        }
    }
}

// A list is checked whole before anything of it is printed.
TEST(JsonChunkedList, AnInvalidResultPrintsNothing) {
    const ScopedChunkPlan scoped({1, 0, 4});
    for (const std::string_view result : {R"([1,2,{"a":tru}])", R"({"items":[1,2],"pagination":{)"}) {
        std::string text;
        OutputTarget out(text);
        EXPECT_THROW(
            OutputFormatter::WriteList(result, OutputType::Json, std::nullopt, std::nullopt, false, out),
            Json::ParseError);
        EXPECT_EQ(text, "");
    }
}
