#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/ChunkedList.h"

namespace Json = Korvane::Cli::Json;
using Korvane::Cli::Output::ChunkPlan;
using Korvane::Cli::Output::ScopedChunkPlan;

namespace {

// What the list's check answers: its items' bounds (as offsets into the text), none, or the error.
using Answer = std::variant<std::optional<std::vector<std::pair<std::size_t, std::size_t>>>, std::string>;

template <typename Check>
Answer AnswerOf(const std::string& text, Check check) {
    try {
        const auto items = check(text);
        if (!items) return std::nullopt;
        std::vector<std::pair<std::size_t, std::size_t>> bounds;
        for (const std::string_view item : *items)
            bounds.emplace_back(static_cast<std::size_t>(item.data() - text.data()), item.size());
        return bounds;
    } catch (const Json::ParseError& error) {
        return std::string(error.what());
    }
}

std::string Records(std::size_t count, const std::string& separator) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        text += R"({"id":)" + std::to_string(i) + R"(,"name":"n)" + std::to_string(i) +
                R"(","tags":[1,{"x":null}]})";
    }
    return text + "]";
}

const std::string Documents[] = {
    "[]",
    "[{\"a\":1}]",
    R"([{"a":1},{"b":"x"},{"c":[1,2]},{"d":{"e":{}}}])",
    "[\n  {\"a\": 1} ,\n\t{ \"b\" : \"x\" }\r\n ,  {\"c\":true}\n]\n",
    R"({"pagination":{"page":1},"items":[{"a":1},{"a":2},{"a":3}]})",
    R"({"items":[{"a":1},{"a":2}],"pagination":{"x":{"y":1},"z":{"w":2}}})",
    R"({"items":{"a":1},"other":[{"a":1},{"b":2}]})",
    // Strings that hold what a cut looks for: a cut there fails its piece.
    R"([{"a":"x},{"},{"b":1},{"c":"},{\"d\":1"}])",
    R"([{"a":"\"},{\""},{"b":"\\"},{"c":1}])",
    // Lists of other things, and a list inside an item.
    "[1,2,3]",
    R"(["a","b"])",
    R"([[{"a":1},{"b":2}],[{"c":3}]])",
    R"([{"a":1},2,{"b":2},"x",{"c":{"d":[{"e":1},{"f":2}]}}])",
    // Faults in the first piece, a middle one, the last, after the list.
    R"([{"a":1,},{"b":2},{"c":3}])",
    R"([{"a":1},{"b":2 3},{"c":3}])",
    R"([{"a":1},{"b":2},{"c":3 ])",
    R"([{"a":1},{"b":2},{"c":3}] x)",
    R"([{"a":1},{"b":"\x"},{"c":3}])",
    R"([{"a":1},{"b":"unterminated},{"c":3}])",
    R"([{"a":1},{"b":tru},{"c":3}])",
    R"([{"a":1},{"b":2},,{"c":3}])",
    R"({"pagination":{"page":1},"items":[{"a":1},{"a":2},{"a":3}])",
    "[{\"a\":\"\x01\"},{\"b\":2}]",
    "[{\"a\":\"\xC3\"},{\"b\":\"\xFF\"},{\"c\":\"\xE2\x82\xAC\"}]",
    Records(40, ","),
    Records(40, ",\n  "),
};

const ChunkPlan Plans[] = {{1, 0, 4}, {1, 0, 1}, {7, 0, 3}, {64, 0, 2}};

}  // namespace

TEST(JsonPieces, AListCheckedInPiecesAnswersAsOnePass) {
    for (const std::string& text : Documents) {
        for (const Json::Utf8 utf8 : {Json::Utf8::Check, Json::Utf8::AlreadyValid}) {
            if (utf8 == Json::Utf8::AlreadyValid && text.find('\xC3') != std::string::npos) continue;
            const auto resultList = [utf8](const std::string& document) {
                std::optional<std::vector<std::string_view>> items;
                if (auto list = Json::ResultList(document, utf8)) items = list->items;
                return items;
            };
            const auto arrayItems = [utf8](const std::string& document) {
                return Json::ArrayItems(document, 4, utf8);
            };
            Answer onePass[2];
            {
                const ScopedChunkPlan serial(ChunkPlan{1, 0, 0});
                onePass[0] = AnswerOf(text, resultList);
                onePass[1] = AnswerOf(text, arrayItems);
            }
            for (const ChunkPlan& plan : Plans) {
                SCOPED_TRACE(text + " in pieces of " + std::to_string(plan.chunkBytes));
                const ScopedChunkPlan pieces(plan);
                EXPECT_EQ(AnswerOf(text, resultList), onePass[0]);
                EXPECT_EQ(AnswerOf(text, arrayItems), onePass[1]);
            }
        }
    }
}

TEST(JsonPieces, NestingDeeperThanTheLimitInAPieceIsRefused) {
    // ArrayItems' limit counts the list itself: items nested three deep pass, four deep do not.
    const std::string fits = R"([{"a":1},{"b":[[1]]},{"c":3}])";
    const std::string deeper = R"([{"a":1},{"b":[[[1]]]},{"c":3}])";
    for (const ChunkPlan& plan : Plans) {
        const ScopedChunkPlan pieces(plan);
        EXPECT_TRUE(Json::ArrayItems(fits, 4).has_value());
        EXPECT_THROW(Json::ArrayItems(deeper, 4), Json::ParseError);
    }
}
