#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Korvane.Cli/json/Json.h"
#include "Korvane.Cli/output/JsonView.h"

using namespace Korvane::Cli;
using Output::JsonView;

namespace {

// The orders in which a writer may ask a container for its text and walk it: the view finds
// its end by itself, learns it from a walk, or goes on from where a walk stopped.
enum class Order { WalkThenRaw, RawThenWalk, StopThenRaw, StopThenWalk };
constexpr Order Orders[] = {Order::WalkThenRaw, Order::RawThenWalk, Order::StopThenRaw, Order::StopThenWalk};

// Walks a container's first `count` entries, each read whole, and stops there.
void WalkSome(const JsonView& view, std::size_t count, Order order);

// The tree a view reads, built from the view alone, each container asked in `order`; its text
// as written (Raw) is checked to be that very tree.
Json::Value ToValue(const JsonView& view, Order order) {
    std::string scratch;
    if (view.IsContainer()) {
        std::string_view raw;
        if (order == Order::RawThenWalk) raw = view.Raw();
        if (order == Order::StopThenRaw || order == Order::StopThenWalk) WalkSome(view, 2, order);
        if (order == Order::StopThenRaw) raw = view.Raw();
        Json::Value tree = view.IsObject() ? Json::Value::Object() : Json::Value::Array();
        for (JsonView::Entries entries(view); entries.Next();) {
            if (view.IsObject()) {
                tree.Members().emplace_back(std::string(entries.Name(scratch)),
                                            ToValue(entries.Value(), order));
            } else {
                tree.Push(ToValue(entries.Value(), order));
            }
        }
        EXPECT_EQ(view.Empty(), view.IsObject() ? tree.Members().empty() : tree.Items().empty());
        if (view.IsArray()) {
            EXPECT_EQ(view.ItemCount(), tree.Items().size());
        }
        if (raw.empty()) raw = view.Raw();
        EXPECT_EQ(raw, view.Raw());
        EXPECT_EQ(Json::Parse(raw), tree) << raw;
        return tree;
    }
    switch (view.Kind()) {
        case Json::Kind::String:
            return Json::Value::String(std::string(view.Text(scratch)));
        case Json::Kind::Number:
            return Json::Value::NumberText(std::string(view.Text(scratch)));
        case Json::Kind::Boolean:
            return Json::Value::Bool(view.AsBool());
        default:
            return {};
    }
}

void WalkSome(const JsonView& view, std::size_t count, Order order) {
    JsonView::Entries entries(view);
    for (std::size_t i = 0; i < count && entries.Next(); ++i) ToValue(entries.Value(), order);
}

}  // namespace

// Reading checked text in place gives the tree the reader builds, whatever a writer asks of a
// container first: every kind, blanks anywhere, duplicate names, brackets and quotes inside
// strings, and an escape or a closing quote at every place of the scanner's sixteen-byte blocks.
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
    for (const std::string& document : documents) {
        for (const Order order : Orders)
            EXPECT_EQ(ToValue(JsonView(document), order), Json::Parse(document)) << document;
    }
}

namespace {
// Whether every view read from `view`, at every depth and in `order`, lies within `text`.
bool WithinText(const JsonView& view, std::string_view text, Order order) {
    const auto within = [text](std::string_view part) {
        return part.empty() ||
               (part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    };
    bool inside = order != Order::RawThenWalk || within(view.Raw());
    if (order == Order::StopThenRaw || order == Order::StopThenWalk) {
        JsonView::Entries some(view);
        for (int i = 0; i < 2 && some.Next(); ++i) inside = inside && WithinText(some.Value(), text, order);
        if (order == Order::StopThenRaw) inside = inside && within(view.Raw());
    }
    for (JsonView::Entries entries(view); entries.Next();)
        inside = inside && within(entries.RawName()) && WithinText(entries.Value(), text, order);
    return inside && within(view.Raw());
}
}  // namespace

// Text the reader never checked (cut anywhere: in an escape, a string, a container, after a
// control character) is read within its bounds, and every scan ends.
TEST(JsonView, StaysWithinTextCutAnywhere) {
    const std::string document = R"({"a\\":["x\"y",{"b":"\u00e9"}],"c\"":"\"})"
                                 "\x01\x1f"
                                 R"(":[1,[2,{"d":[]}]]})";
    for (std::size_t length = 0; length <= document.size(); ++length) {
        const std::string cut = document.substr(0, length);
        for (const Order order : Orders) EXPECT_TRUE(WithinText(JsonView(cut), cut, order)) << cut;
    }
}

// A walk kept after the walk around it moved on, and a copy walked instead of the view, tell
// the view nothing wrong: the walk around it still reads the entries that follow.
TEST(JsonView, WalksThatOutliveTheirPlaceMisleadNothing) {
    const std::string document = R"({"a":[1,[2,3]],"b":{"c":4},"d":[5]})";
    const JsonView root(document);
    JsonView::Entries outer(root);
    ASSERT_TRUE(outer.Next());
    JsonView::Entries inner(outer.Value());
    ASSERT_TRUE(inner.Next());
    ASSERT_TRUE(outer.Next());  // "b", past "a" by its own scan
    ASSERT_TRUE(inner.Next());
    EXPECT_EQ(inner.Value().Raw(), "[2,3]");
    EXPECT_FALSE(inner.Next());  // the end of "a", not of "b"
    EXPECT_EQ(outer.Value().Raw(), R"({"c":4})");
    ASSERT_TRUE(outer.Next());
    const JsonView copy = outer.Value();
    EXPECT_EQ(copy.ItemCount(), 1u);
    EXPECT_EQ(outer.RawName(), "d");
    EXPECT_EQ(outer.Value().Raw(), "[5]");
    EXPECT_FALSE(outer.Next());
    EXPECT_EQ(root.Raw(), document);
}
