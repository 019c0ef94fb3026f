#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/introspection/CommandTree.h"
#include "Korvane.Cli/introspection/SchemaRegistry.h"

using namespace Korvane::Cli;
using CommandLine::Command;
using CommandLine::Option;
using CommandLine::ParseResult;
using Json::Value;

namespace {

std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string Member(const Value& object, std::string_view name) {
    const Value* member = object.Find(name);
    return member ? member->Text() : "<absent>";
}

std::vector<std::string> Texts(const Value* array) {
    std::vector<std::string> texts;
    if (array)
        for (const Value& item : array->Items()) texts.push_back(item.Text());
    return texts;
}

ParseResult ParseLine(std::vector<std::string> line, const std::vector<std::string>& more = {}) {
    line.insert(line.end(), more.begin(), more.end());
    return CommandLine::Parse(Setup::Root(), line);
}

// The words that reach a command and give its required arguments a value.
std::vector<std::string> RunnableLine(const std::vector<std::string>& path, const Command& command) {
    std::vector<std::string> line = path;
    for (const CommandLine::Argument* argument : command.Arguments()) {
        if (argument->GetArity() == CommandLine::Arity::ExactlyOne && !argument->DefaultValue())
            line.push_back(argument->Kind() == CommandLine::ValueKind::Integer ? "7" : "x");
    }
    return line;
}

// What the parser makes of a value for an option of the listed type: the slug must be true
// to the parser, not to a name.
void ExpectOptionTakesItsType(const std::vector<std::string>& line, const std::string& typed,
                              const std::string& slug, const Option& option) {
    SCOPED_TRACE(Join(line) + " " + typed + " (" + slug + ")");
    const auto with = [&](std::vector<std::string> values) {
        std::vector<std::string> args = line;
        for (const std::string& value : values) {
            args.push_back(typed);
            if (!value.empty()) args.push_back(value);
        }
        return ParseLine(args);
    };
    if (slug == "bool") {
        const ParseResult result = with({""});
        EXPECT_EQ(result.Errors(), std::vector<std::string>{});
        EXPECT_TRUE(result.GetFlag(option) || result.GetBoolean(option) == true);
    } else if (slug == "int") {
        EXPECT_EQ(with({"-12"}).GetInteger(option), -12);
        EXPECT_FALSE(with({"1.5"}).Errors().empty());
    } else if (slug == "number") {
        EXPECT_EQ(with({"1.5"}).GetDouble(option), 1.5);
        EXPECT_FALSE(with({"abc"}).Errors().empty());
    } else if (slug == "string") {
        const ParseResult result = with({"a b"});
        EXPECT_EQ(result.Errors(), std::vector<std::string>{});
        EXPECT_EQ(result.GetText(option), "a b");
    } else if (slug == "string[]") {
        EXPECT_EQ(with({"a", "b"}).GetList(option), (std::vector<std::string>{"a", "b"}));
    } else {
        ADD_FAILURE() << "unknown type slug";
    }
}

// Each listed option is the command's own option at that place, under every name listed.
void ExpectOptionsMatch(const Value* listed, std::span<const Option* const> own,
                        const std::vector<std::string>& line) {
    std::vector<const Option*> options;
    for (const Option* option : own) {
        if (option->Name() != "--help") options.push_back(option);
    }
    const std::vector<Value>& entries = listed ? listed->Items() : std::vector<Value>{};
    ASSERT_EQ(entries.size(), options.size()) << Join(line);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Value& entry = entries[i];
        const Option& option = *options[i];
        EXPECT_EQ(Member(entry, "name"), option.Name());
        EXPECT_TRUE(entry.Find("required")->IsBool());
        EXPECT_FALSE(entry.Find("required")->AsBool());
        std::vector<std::string> names = {std::string(option.Name())};
        for (const std::string& alias : Texts(entry.Find("aliases"))) names.push_back(alias);
        EXPECT_EQ(names, std::vector<std::string>(option.Aliases().begin(), option.Aliases().end()));
        for (const std::string& name : names)
            ExpectOptionTakesItsType(line, name, Member(entry, "type"), option);
    }
}

}  // namespace

TEST(CommandTreeListing, DescribesExactlyTheTreeTheParserAccepts) {
    const CommandLine::RootCommand& root = Setup::Root();
    const Value listing = Json::Parse(CommandTree::ToJson(root));
    ASSERT_EQ(listing.Members().size(), 2u);
    EXPECT_EQ(listing.Members()[0].first, "globalOptions");
    EXPECT_EQ(listing.Members()[1].first, "items");

    // The tree walked on its own, pre-order, as the user types the paths.
    std::vector<std::pair<std::vector<std::string>, const Command*>> walked;
    const std::function<void(const Command&, const std::vector<std::string>&)> walk =
        [&](const Command& command, const std::vector<std::string>& path) {
            for (const auto& sub : command.Subcommands()) {
                std::vector<std::string> subPath = path;
                subPath.emplace_back(sub->Name());
                walked.emplace_back(subPath, sub);
                walk(*sub, subPath);
            }
        };
    walk(root, {});

    ExpectOptionsMatch(listing.Find("globalOptions"), root.Options(), {});

    const std::vector<Value>& items = listing.Find("items")->Items();
    ASSERT_EQ(items.size(), walked.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Value& item = items[i];
        const auto& [path, command] = walked[i];
        const std::string pathText = Join(path);
        SCOPED_TRACE(pathText);
        EXPECT_EQ(Member(item, "path"), pathText);
        EXPECT_EQ(Member(item, "description"), command->Description());

        const std::vector<std::string> line = RunnableLine(path, *command);
        const ParseResult reached = ParseLine(line);
        EXPECT_EQ(&reached.SelectedCommand(), command);
        const bool group = !command->Subcommands().empty();
        EXPECT_EQ(item.Find("group") != nullptr, group);
        if (group) {
            EXPECT_TRUE(item.Find("group")->AsBool());
            EXPECT_EQ(reached.Errors(), std::vector<std::string>{"Required command was not provided."});
            continue;
        }
        EXPECT_EQ(reached.Errors(), std::vector<std::string>{});

        EXPECT_EQ(item.Find("requestBody") != nullptr, SchemaRegistry::Find(pathText) != nullptr);
        ExpectOptionsMatch(item.Find("options"), command->Options(), line);
        // The global options hold on every command, though the entries do not repeat them.
        for (const Option* global : root.Options()) {
            if (!global->Recursive() || global->Name() == "--help") continue;
            // A command option of the same name (the download --file) takes its place.
            const bool shadowed =
                std::any_of(command->Options().begin(), command->Options().end(),
                            [&](const Option* own) { return own->Name() == global->Name(); });
            const bool flag = global->Kind() == CommandLine::ValueKind::Flag;
            const std::string name(global->Name());
            EXPECT_TRUE(shadowed || ParseLine(line, flag ? std::vector<std::string>{name}
                                                         : std::vector<std::string>{name, "json"})
                                        .WasGiven(*global))
                << global->Name();
        }

        const std::vector<Value>& arguments =
            item.Find("arguments") ? item.Find("arguments")->Items() : std::vector<Value>{};
        ASSERT_EQ(arguments.size(), command->Arguments().size());
        for (std::size_t k = 0; k < arguments.size(); ++k) {
            const Value& entry = arguments[k];
            const CommandLine::Argument& argument = *command->Arguments()[k];
            EXPECT_EQ(Member(entry, "name"), argument.Name());
            // Leaving out a required argument is the parser's error; an optional one is not.
            const bool required = entry.Find("required")->AsBool();
            const auto errors = ParseLine(path).Errors();
            const std::string missing = "Required argument '" + std::string(argument.Name()) +
                                        "' missing for command: '" + std::string(command->Name()) + "'.";
            EXPECT_EQ(std::find(errors.begin(), errors.end(), missing) != errors.end(), required);
            if (Member(entry, "type") == "int") {
                EXPECT_FALSE(ParseLine(path, {"abc"}).Errors().empty());
            } else {
                EXPECT_EQ(Member(entry, "type"), "string");
            }
        }
    }
}

// An optional member that does not hold is left out: never null, an empty list or false.
TEST(CommandTreeListing, OptionalMembersAreAbsentRatherThanEmpty) {
    const std::function<void(const Value&, const std::string&)> check = [&](const Value& node,
                                                                            const std::string& where) {
        for (const auto& [name, value] : node.Members()) {
            const std::string at = where + "." + name;
            EXPECT_FALSE(value.IsNull()) << at;
            EXPECT_TRUE(!value.IsArray() || name == "items" || !value.Items().empty()) << at;
            EXPECT_TRUE(!value.IsBool() || name == "required" || value.AsBool()) << at;
            check(value, at);
        }
        for (std::size_t i = 0; i < node.Items().size(); ++i)
            check(node.Items()[i], where + "[" + std::to_string(i) + "]");
    };
    check(Json::Parse(CommandTree::ToJson(Setup::Root())), "");
}

TEST(CommandTreeListing, FlagNamesAnOptionAsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"o", "-o"},
        {"output", "--output"},
        {"-o", "-o"},
        {"--output", "--output"},
    };
    for (const auto& [name, flag] : cases) EXPECT_EQ(CommandTree::Flag(name), flag) << name;
}
