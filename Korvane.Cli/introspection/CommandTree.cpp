#include "Korvane.Cli/introspection/CommandTree.h"

#include <algorithm>

#include "Korvane.Cli/introspection/SchemaRegistry.h"
#include "Korvane.Cli/options/Options.h"

namespace Korvane::Cli {

using CommandLine::ValueKind;
using Json::Value;

namespace {

// Matches by address, not by name or content, so it needs the very option or argument object that
// was registered; a copy of it would find nothing. Null means that the values are not restricted
// by an entry.
const std::vector<std::string>* AllowedValuesOf(const void* object) {
    const auto& entries = Setup::AllowedValues();
    const auto found =
        std::find_if(entries.begin(), entries.end(),
                     [object](const Setup::AllowedValuesEntry& entry) { return entry.first == object; });
    return found == entries.end() ? nullptr : &found->second;
}

// The members that options and arguments both end with.
void AddDescriptionAndAllowedValues(Value& entry, std::string_view description, const void* object) {
    if (!description.empty()) entry.Set("description", Value::String(std::string(description)));
    if (const std::vector<std::string>* values = AllowedValuesOf(object))
        entry.Set("allowedValues", JsonArrayExtensions::Of(*values));
}

}  // namespace

void CommandTree::Walk(const CommandLine::Command& command, const std::string& prefix, const Visitor& visit) {
    for (const auto& sub : command.Subcommands()) {
        // The path is built from a copy of the prefix, which stays unchanged for the next sibling.
        // With the prefix "" the sub-command "invoice" gets "invoice"; its child "create" then
        // gets "invoice create".
        const std::string path =
            prefix.empty() ? std::string(sub->Name()) : std::string(prefix).append(" ").append(sub->Name());
        visit(path, *sub);
        Walk(*sub, path, visit);
    }
}

std::string CommandTree::ToJson(const CommandLine::RootCommand& root) {
    Value items = Value::Array();
    Walk(root, "", [&items](const std::string& path, const CommandLine::Command& command) {
        Value entry = Value::Object();
        entry.Set("path", Value::String(path));
        entry.Set("description", Value::String(std::string(command.Description())));
        if (!command.Subcommands().empty()) entry.Set("group", Value::Bool(true));
        // Just a path with a registry entry gets this member: "invoice create" yields "korvane
        // schema invoice create", while the group "invoice" matches no key and goes without.
        if (SchemaRegistry::Find(path)) entry.Set("requestBody", Value::String("korvane schema " + path));
        Value arguments = Arguments(command);
        if (!arguments.Items().empty()) entry.Set("arguments", std::move(arguments));
        Value options = Options(command);
        if (!options.Items().empty()) entry.Set("options", std::move(options));
        items.Push(std::move(entry));
    });
    Value listing = Value::Object();
    // Walk does not visit the command it starts from, so the root's options would be lost if they
    // were not added here.
    listing.Set("globalOptions", Options(root));
    listing.Set("items", std::move(items));
    return Json::ToCompact(listing);
}

Value CommandTree::Options(const CommandLine::Command& command) {
    Value options = Value::Array();
    for (const CommandLine::Option* option : command.Options()) {
        // The name is compared as defined, before Flag adds any dashes.
        if (option->Name() == "--help" || option->Name() == "-h") continue;
        Value entry = Value::Object();
        entry.Set("name", Value::String(Flag(option->Name())));
        entry.Set("type", Value::String(TypeSlug(option->Kind())));
        entry.Set("required", Value::Bool(false));
        // The first of Aliases() is the name itself.
        const std::span<const std::string_view> names = option->Aliases();
        // A single name means that there are no aliases, and the member is then left out instead
        // of being written as an empty array.
        if (names.size() > 1) {
            std::vector<std::string> aliases;
            for (auto alias = names.begin() + 1; alias != names.end(); ++alias)
                aliases.push_back(Flag(*alias));
            entry.Set("aliases", JsonArrayExtensions::Of(aliases));
        }
        AddDescriptionAndAllowedValues(entry, option->Description(), option);
        options.Push(std::move(entry));
    }
    return options;
}

Value CommandTree::Arguments(const CommandLine::Command& command) {
    Value arguments = Value::Array();
    for (const CommandLine::Argument* argument : command.Arguments()) {
        Value entry = Value::Object();
        entry.Set("name", Value::String(std::string(argument->Name())));
        entry.Set("type", Value::String(TypeSlug(argument->Kind())));
        // An argument counts as required when it takes exactly one value and has no default to
        // fall back on. With a default, even an ExactlyOne argument is listed as false.
        const bool required =
            argument->GetArity() == CommandLine::Arity::ExactlyOne && !argument->DefaultValue();
        entry.Set("required", Value::Bool(required));
        AddDescriptionAndAllowedValues(entry, argument->Description(), argument);
        arguments.Push(std::move(entry));
    }
    return arguments;
}

std::string CommandTree::Flag(std::string_view name) {
    if (name.starts_with('-')) return std::string(name);
    // "o" becomes "-o" and "output" becomes "--output". An empty name would come out as "--".
    return (name.size() == 1 ? "-" : "--") + std::string(name);
}

// Flag and Boolean share one slug, so the listing does not show which of them an option is. Text
// leaves the switch for the final return, which also serves a value outside the listed kinds.
std::string CommandTree::TypeSlug(ValueKind kind) {
    switch (kind) {
        case ValueKind::Flag:
        case ValueKind::Boolean:
            return "bool";
        case ValueKind::Integer:
            return "int";
        case ValueKind::Double:
            return "number";
        case ValueKind::TextList:
            return "string[]";
        case ValueKind::Text:
            break;
    }
    return "string";
}

}  // namespace Korvane::Cli
