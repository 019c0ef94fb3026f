/*
 * Carries out list, get, find, create, update and delete for any kind of record, taking paths,
 * columns, criteria and fields from the RecordKind it refers to. SetupArgs copies the option
 * values into the action, ValidateArgs refuses a create or update without data, and ExecuteAsync
 * builds the path, calls the client and hands the reply to the formatter, whose result is the exit
 * code. Delete is the exception: it asks first and writes its own line. Create and update share
 * one body step, in which the given options are laid over a starting object.
 */
#include "Korvane.Cli/actions/RecordActions.h"

#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

using Http::KorvaneHttpClient;
using Output::OutputFormatter;

std::string RecordPath(std::string_view collection, std::int32_t id) {
    return std::string(collection) + "/" + std::to_string(id);
}

namespace {

// A field option's value as the body member it sets, or none when it was not given.
std::optional<Json::Value> FieldValue(const ParseResult& parseResult, const CommandLine::Option& option) {
    // The switch keeps the JSON type right: a price of 12.5 becomes a number and a flag becomes
    // true or false, while every other kind is read as text and becomes a string.
    switch (option.Kind()) {
        case CommandLine::ValueKind::Boolean:
            if (auto value = parseResult.GetBoolean(option)) return Json::Value::Bool(*value);
            return std::nullopt;
        case CommandLine::ValueKind::Double:
            if (auto value = parseResult.GetDouble(option)) return Json::Value::Number(*value);
            return std::nullopt;
        default:
            if (auto value = parseResult.GetText(option)) return Json::Value::String(*value);
            return std::nullopt;
    }
}

}  // namespace

// The base step goes first, and its refusal ends the setup before any option of this action is
// read.
bool RecordListAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    query_ = parseResult.GetText(Setup::QueryOption);
    orderBy_ = parseResult.GetText(Setup::OrderByOption);
    limit_ = parseResult.GetInteger(Setup::LimitOption);
    page_ = parseResult.GetInteger(Setup::PageOption);
    pageSize_ = parseResult.GetInteger(Setup::PageSizeOption);
    allPages_ = parseResult.GetFlag(Setup::AllPagesOption);
    columns_ = parseResult.GetText(Setup::ColumnsOption);
    filters_ = QueryPairsOf(parseResult, kind_.listFilters);
    return true;
}

int RecordListAction::ExecuteAsync() {
    std::optional<std::int32_t> pageSize = pageSize_;
    // An explicit page size wins. Without one, --all-pages asks for 100 records a page, and a
    // plain list uses the limit as its page size: a limit of 20 gives PageSize 20. Under
    // --all-pages the limit goes to the fetch instead.
    if (!pageSize) pageSize = allPages_ ? std::optional<std::int32_t>(100) : limit_;
    // Under --all-pages the fetch numbers the pages itself, starting at --page.
    Http::QueryPairs pairs = {
        {"query", query_},
        {"PageIndex", allPages_ ? std::nullopt : IntegerText(page_)},
        {"PageSize", IntegerText(pageSize)},
        {"OrderBy", orderBy_},
    };
    // The kind's filters follow the four shared pairs, so the query keeps a fixed order.
    pairs.insert(pairs.end(), filters_.begin(), filters_.end());
    const std::string path = std::string(kind_.path) + KorvaneHttpClient::BuildQuery(pairs);
    const std::string defaultColumns(kind_.listColumns);
    if (!allPages_)
        return OutputFormatter::WriteList(Client().GetPagedAsync(path), OutputType, defaultColumns, columns_,
                                          NoColor);
    // The pages were checked as they came: the list they make is printed without a second check.
    const Http::JoinedList list = Client().GetAllPagesAsync(path, limit_, page_.value_or(1));
    return OutputFormatter::WriteCheckedList(list.Text(), list.Items(), OutputType, defaultColumns, columns_,
                                             NoColor);
}

int RecordGetAction::ExecuteAsync() {
    return OutputFormatter::WriteObject(Client().GetAsync(RecordPath(kind_.path, Id)), OutputType, NoColor);
}

bool RecordFindAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    criteria_ = QueryPairsOf(parseResult, kind_.criteria);
    columns_ = parseResult.GetText(Setup::ColumnsOption);
    return true;
}

// The criteria go to BuildQuery in the kind's order, including those without a value.
int RecordFindAction::ExecuteAsync() {
    const std::string path = std::string(kind_.path) + "/Find" + KorvaneHttpClient::BuildQuery(criteria_);
    return OutputFormatter::WriteList(Client().GetAsync(path), OutputType, std::string(kind_.findColumns),
                                      columns_, NoColor);
}

bool RecordBodyAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    // Clearing first and then adding exactly one entry per field, given or not, keeps index i of
    // fieldValues_ matched to index i of kind_.fields. ApplyFlags relies on that match.
    fieldValues_.clear();
    for (const FieldOption& field : kind_.fields)
        fieldValues_.push_back(FieldValue(parseResult, *field.option));
    return true;
}

bool RecordBodyAction::ValidateArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::ValidateArgs(parseResult)) return false;
    // Needs the values that SetupArgs stored. Either an input file or one field option is enough.
    if (InputJson || HasAnyFlag()) return true;
    WriteError(kind_.missingDataMessage, "");
    return false;
}

// Tests whether a value is present, not what it is: an active option given as false still counts
// as data.
bool RecordBodyAction::HasAnyFlag() const {
    for (const auto& value : fieldValues_)
        if (value) return true;
    return false;
}

// Runs after the starting object is read, so the options are applied on top of what the file or
// the service supplied. Fields that were not given are left untouched.
void RecordBodyAction::ApplyFlags(Json::Value& body) const {
    for (std::size_t i = 0; i < kind_.fields.size(); ++i)
        if (fieldValues_[i]) body.Set(kind_.fields[i].member, *fieldValues_[i]);
}

// Both an input file and a fetched record pass through here. The text null gives an empty object,
// while an array, string or number throws before anything is written to the service.
Json::Value RecordBodyAction::ReadStartingObject(const std::string& text) {
    Json::Value value = Json::Parse(text);
    if (value.IsNull()) return Json::Value::Object();
    if (!value.IsObject()) throw std::invalid_argument("The request body must be a JSON object.");
    return value;
}

Json::Value RecordCreateAction::BuildBody() const {
    Json::Value body = InputJson ? ReadStartingObject(*InputJson) : Json::Value::Object();
    ApplyFlags(body);
    return body;
}

int RecordCreateAction::ExecuteAsync() {
    return OutputFormatter::WriteObject(Client().PostAsync(std::string(kind_.path), BuildBody()), OutputType,
                                        NoColor);
}

// With an input file nothing is fetched: the file's object plus the given options is the whole PUT
// body. Without one, the current record is fetched from the same path and serves as the starting
// object.
int RecordUpdateAction::ExecuteAsync() {
    const std::string path = RecordPath(kind_.path, Id);
    // Without a file the update is a read, change and write of the whole record.
    Json::Value body = ReadStartingObject(InputJson ? *InputJson : Client().GetAsync(path));
    ApplyFlags(body);
    return OutputFormatter::WriteObject(Client().PutAsync(path, body), OutputType, NoColor);
}

int RecordDeleteAction::ExecuteAsync() {
    const std::string id = std::to_string(Id);
    // A refusal returns 2 before any request is sent.
    if (!ConfirmDestructive("Delete " + std::string(kind_.word) + " " + id + "?")) return 2;
    Client().DeleteAsync(RecordPath(kind_.path, Id));
    if (!Quiet) {
        // Only the first letter is raised, so customer 42 is reported as "Customer 42 deleted."
        const std::string_view word = kind_.word;
        Platform::Console::Out().WriteLine(Platform::Unicode::ToUpperInvariant(word.substr(0, 1)) +
                                           std::string(word.substr(1)) + " " + id + " deleted.");
    }
    return 0;
}

}  // namespace Korvane::Cli::Actions
