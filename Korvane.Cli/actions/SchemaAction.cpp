/*
 * Shows the documented request bodies held by the schema registry, without calling the service. A
 * missing or blank entity lists every entry; otherwise the entity and operation are joined into
 * one registry key, and that entry is printed in detail. Both forms are built as JSON and passed
 * to the formatter as compact text, so they follow the chosen output type like a reply from the
 * service.
 */
#include "Korvane.Cli/actions/SchemaAction.h"

#include "Korvane.Cli/introspection/SchemaRegistry.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

using Json::Value;

namespace {

// Missing and white-space-only text count alike, so an empty quoted argument behaves as if it had
// not been given.
bool IsBlank(const std::optional<std::string>& text) {
    return !text || Platform::Unicode::Trim(*text).empty();
}

}  // namespace

bool SchemaAction::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;
    Entity = parseResult.GetText(Setup::EntityArgument);
    // The registry's keys have up to three words, so "product family create" may come unquoted.
    const std::vector<std::string> words = parseResult.GetList(Setup::OperationArgument);
    // Operation is left without a value when there are no words. For "product family create" the
    // entity is product, and the two remaining words become "family create".
    if (!words.empty()) {
        Operation = words.front();
        for (auto word = words.begin() + 1; word != words.end(); ++word) Operation->append(" ").append(*word);
    }
    Columns = parseResult.GetText(Setup::ColumnsOption);
    return true;
}

int SchemaAction::ExecuteAsync() {
    if (IsBlank(Entity)) {
        Value items = Value::Array();
        for (const auto& [key, entry] : SchemaRegistry::Entries()) {
            Value row = Value::Object();
            row.Set("command", Value::String(key));
            row.Set("method", Value::String(entry.Method));
            row.Set("path", Value::String(entry.Path));
            items.Push(std::move(row));
        }
        Value list = Value::Object();
        list.Set("items", std::move(items));
        return Output::OutputFormatter::WriteList(Json::ToCompact(list), OutputType, "command|method|path",
                                                  Columns, NoColor);
    }

    // The key is the entity alone or both parts with one blank between: product and "family
    // create" give "product family create", whatever way the words were split on the command line.
    const std::string key = IsBlank(Operation) ? *Entity : *Entity + " " + *Operation;
    const SchemaEntry* entry = SchemaRegistry::Find(key);
    if (!entry) {
        // An unknown key is reported through the error output and ends with exit code 3, before
        // the entry is dereferenced.
        EmitError("not_found", std::nullopt, "No schema documented for '" + key + "'.",
                  "Run 'korvane schema' to list documented request-body shapes.", std::nullopt);
        return 3;
    }
    Value detail = Value::Object();
    detail.Set("command", Value::String(key));
    detail.Set("method", Value::String(entry->Method));
    detail.Set("path", Value::String(entry->Path));
    detail.Set("required", JsonArrayExtensions::Of(entry->Required));
    // The example is stored as JSON text; parsing it nests it as real JSON instead of one quoted
    // string.
    detail.Set("example", Json::Parse(entry->Example));
    // Entries without notes leave the member out rather than printing a null.
    if (entry->Notes) detail.Set("notes", Value::String(*entry->Notes));
    return Output::OutputFormatter::WriteObject(Json::ToCompact(detail), OutputType, NoColor);
}

}  // namespace Korvane::Cli::Actions
