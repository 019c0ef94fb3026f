#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"

using namespace Korvane::Cli;
using Output::JsonView;

namespace {

// The tree a view reads, built from the view alone.
Json::Value ToValue(const JsonView& view) {
    std::string scratch;
    switch (view.Kind()) {
        case Json::Kind::Object: {
            Json::Value object = Json::Value::Object();
            for (JsonView::Entries entries(view); entries.Next();)
                object.Members().emplace_back(std::string(entries.Name(scratch)), ToValue(entries.Value()));
            EXPECT_EQ(view.Empty(), object.Members().empty());
            return object;
        }
        case Json::Kind::Array: {
            Json::Value array = Json::Value::Array();
            for (JsonView::Entries entries(view); entries.Next();) array.Push(ToValue(entries.Value()));
            EXPECT_EQ(view.Empty(), array.Items().empty());
            EXPECT_EQ(view.ItemCount(), array.Items().size());
            return array;
        }
        case Json::Kind::String:
            return Json::Value::String(std::string(view.Text(scratch)));
        case Json::Kind::Number:
            return Json::Value::NumberText(std::string(view.Text(scratch)));
        case Json::Kind::Boolean:
            return Json::Value::Bool(view.AsBool());
        case Json::Kind::Null:
            break;
    }
    return {};
}

}  // namespace

// Reading checked text in place gives the tree the reader builds: every kind, blanks anywhere,
// duplicate names, brackets and quotes inside strings, and an escape or a closing quote at
// every place of the scanner's sixteen-byte blocks.
TEST(JsonView, ReadsTheTreeTheReaderBuilds) {
    std::vector<std::string> documents = {
        R"( { "a" : [ 1 , -2.5e+3 , true , false , null , "x" ] , "a" : { } , "b" : [ ] } )",
        R"([{"k":"]}\"[{,"},"\\",["\u00e9\ud83d\ude00",[[[]]]],{"\"":"\\\""}])",
        "\t\r\n[\n1\n,\n{\"n\"\t:\t\"v\"\t}\n]\n",
        R"("top \"string\"")",
        "12",
        "null",
        "{}",
    };
    for (std::size_t before = 0; before <= 33; ++before) {
        const std::string run(before, 'a');
        documents.push_back("{\"" + run + "\\\"" + run + "\":\"" + run + "\",\"" + run + "\":[\"" + run +
                            "\\\\\",\"" + run + "\\u0041" + run + "\"]}");
    }
    for (const std::string& document : documents)
        EXPECT_EQ(ToValue(JsonView(document)), Json::Parse(document)) << document;
}

namespace {
// Whether every view read from `view`, at every depth, lies within `text`.
bool WithinText(const JsonView& view, std::string_view text) {
    const auto within = [text](std::string_view part) {
        return part.empty() ||
               (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    };
    bool inside = within(view.Raw());
    for (JsonView::Entries entries(view); entries.Next();)
        inside = inside && within(entries.RawName()) && WithinText(entries.Value(), text);
    return inside;
}
}  // namespace

// Text the reader never checked (cut anywhere: in an escape, a string, a container, after a
// control character) is read within its bounds, and every scan ends.
TEST(JsonView, StaysWithinTextCutAnywhere) {
    const std::string document = R"({"a\\":["x\"y",{"b":"\u00e9"}],"c\"":"\"})"
                                 "\x01\x1f"
                                 R"(":[1,2]})";
    for (std::size_t length = 0; length <= document.size(); ++length) {
        const std::string cut = document.substr(0, length);
        EXPECT_TRUE(WithinText(JsonView(cut), cut)) << cut;
    }
}
