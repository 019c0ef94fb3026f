#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Korvane.Cli/json/Json.h"

namespace Json = Korvane::Cli::Json;
using Json::CheckPlan;

namespace {

// What the checks answer for the text, read as `plan` says: Validate's error, and the result
// list's bounds and its items' (as offsets into the text) or the error, and those of ArrayItems.
std::string AnswersOf(const std::string& text, Json::Utf8 utf8, const CheckPlan& plan) {
    const auto offsets = [&text](std::string_view array, const std::vector<std::string_view>& items) {
        std::string answer;
        const auto at = [&](std::string_view part) {
            answer.append(" ").append(std::to_string(part.data() - text.data()));
            answer.append("+").append(std::to_string(part.size()));
        };
        if (array.data() != nullptr) at(array);
        answer.append(" |");
        for (const std::string_view item : items) at(item);
        return answer;
    };
    const auto answerOf = [](auto check) -> std::string {
        try {
            return check();
        } catch (const Json::ParseError& error) {
            return error.what();
        }
    };
    return answerOf([&] {
               Json::Validate(text, utf8, plan);
               return std::string("valid");
           }) +
           "\n" + answerOf([&] {
               const auto list = Json::ResultList(text, utf8, plan);
               return list ? offsets(list->array, list->items) : "none";
           }) +
           "\n" + answerOf([&] {
               const auto items = Json::ArrayItems(text, 4, utf8, plan);
               return items ? offsets({}, *items) : "none";
           });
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

// Records whose strings and nested lists hold what a cut looks for: an object that starts with
// the name the list's first item starts with, after a comma after an object.
const std::string Tricky = R"({"a":1,"s":"},{\"a\":"},{"a":[{"a":1},{"a":[2]}]},{"a":"\\"} ,)"
                           "\r\n {\"a\":[]},{},{\"b\":1},{\"a\":\"\xC3\xA9},{\\\"a\\\":\"}";

const std::string Documents[] = {
    "[]",
    "[{\"a\":1}]",
    R"([{"a":1},{"b":"x"},{"c":[1,2]},{"d":{"e":{}}}])",
    "[\n  {\"a\": 1} ,\n\t{ \"a\" : \"x\" }\r\n ,  {\"a\":true}\n]\n",
    R"({"pagination":{"page":1},"items":[{"a":1},{"a":2},{"a":3}]})",
    R"({"items":[{"a":1},{"a":2}],"pagination":{"x":{"a":1},"z":{"a":2}}})",
    R"({"items":{"a":1},"other":[{"a":1},{"a":2}]})",
    R"({"pagination":{"p":[{"a":1},{"a":2}]},"items":[)" + Tricky + R"(],"after":[{"a":1},{"a":2}]})",
    // Strings that hold what a cut looks for: a cut there fails its piece.
    R"([{"a":"x},{"},{"a":1},{"a":"},{\"a\":1"}])",
    R"([{"a":"\"},{\""},{"a":"\\"},{"a":1}])",
    "[" + Tricky + "]",
    " [ " + Tricky + " , 7 , \"x\" , [ {}, {} ] ] ",
    // Lists of other things, and a list inside an item.
    "[1,2,3]",
    R"(["a","b"])",
    R"([[{"a":1},{"a":2}],[{"a":3}]])",
    R"([{"a":1},2,{"a":2},"x",{"a":{"d":[{"a":1},{"a":2}]}}])",
    "[{},{}\n,\n{},{}]",
    // Faults in the first piece, a middle one, the last, after the list: each the first in the text.
    R"([{"a":1,},{"a":2},{"a":3}])",
    R"([{"a":1},{"a":2 3},{"a":3}])",
    R"([{"a":1},{"a":2},{"a":3 ])",
    R"([{"a":1},{"a":2},{"a":3}] x)",
    R"([{"a":1},{"a":"\x"},{"a":3}])",
    R"([{"a":1},{"a":"unterminated},{"a":3}])",
    R"([{"a":1},{"a":tru},{"a":3}])",
    R"([{"a":1},{"a":2},,{"a":3}])",
    R"([{"a":1},{"a":2},])",
    R"([{"a":[1},{"a":1},{"a":1}])",
    R"({"pagination":{"page":1},"items":[{"a":1},{"a":2},{"a":3}])",
    R"({"items":[{"a":1},{"a":2},{"a":3}],"x":[{"a":1},{"a":,2}]})",
    "[" + Tricky + R"(,{"a":[[[[1]]]]},{"a":1}])",
    "[{\"a\":\"\x01\"},{\"a\":2}]",
    "[{\"a\":\"\xC3\"},{\"a\":\"\xFF\"},{\"a\":\"\xE2\x82\xAC\"}]",
    "[" + Tricky + ",{\"a\":\"\xC3(\"},{\"a\":1}]",
    Records(40, ","),
    Records(40, ",\n  "),
};

const CheckPlan OnePass{std::numeric_limits<std::size_t>::max(), 1};

}  // namespace

// A long list is cut into pieces at guessed item starts, read at once: wherever the cuts fall, on
// a true item start or on a false one (in a string, in a nested list, past the list), what the
// checks answer, each error's message included, is what one pass answers.
TEST(JsonPieces, AListCheckedInPiecesAnswersAsOnePass) {
    for (const std::string& document : Documents) {
        // As many pieces as threads: their counts and the blanks before the text move the cuts
        // over every place; pieces of a few bytes cut less.
        for (std::size_t blanks = 0; blanks < 6; ++blanks) {
            const std::string text = std::string(blanks, ' ') + document;
            for (const Json::Utf8 utf8 : {Json::Utf8::Check, Json::Utf8::AlreadyValid}) {
                const std::string onePass = AnswersOf(text, utf8, OnePass);
                for (unsigned threads = 1; threads <= 12; ++threads)
                    ASSERT_EQ(AnswersOf(text, utf8, CheckPlan{1, threads}), onePass)
                        << text << " on " << threads << " threads";
                for (const CheckPlan plan : {CheckPlan{7, 3}, CheckPlan{64, 2}})
                    ASSERT_EQ(AnswersOf(text, utf8, plan), onePass)
                        << text << " in pieces of " << plan.pieceBytes;
            }
        }
    }
}

TEST(JsonPieces, ALongListOfObjectsCheckedInPiecesHasEveryItem) {
    const std::string list = Records(20000, ",");
    const auto items = Json::ArrayItems(list, Json::MaxDepth, Json::Utf8::Check, CheckPlan{4096, 8});
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 20000u);
    EXPECT_EQ(*items, Json::ArrayItems(list, Json::MaxDepth, Json::Utf8::Check, OnePass));
}

TEST(JsonPieces, NestingDeeperThanTheLimitInAPieceIsRefused) {
    // ArrayItems' limit counts the list itself: items nested three deep pass, four deep do not.
    const std::string fits = R"([{"a":1},{"b":[[1]]},{"c":3}])";
    const std::string deeper = R"([{"a":1},{"b":[[[1]]]},{"c":3}])";
    for (const CheckPlan plan : {CheckPlan{1, 4}, CheckPlan{7, 3}}) {
        EXPECT_TRUE(Json::ArrayItems(fits, 4, Json::Utf8::Check, plan).has_value());
        EXPECT_THROW(Json::ArrayItems(deeper, 4, Json::Utf8::Check, plan), Json::ParseError);
    }
}
