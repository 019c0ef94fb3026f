#include "Korvane.Cli/actions/QueryOption.h"

namespace Korvane::Cli::Actions {

std::optional<std::string> IntegerText(const std::optional<std::int32_t>& value) {
    if (!value) return std::nullopt;
    return std::to_string(*value);
}

namespace {

// A text or integer option's value as the text it puts in a query, or none when not given.
std::optional<std::string> QueryValue(const CommandLine::ParseResult& parseResult,
                                      const CommandLine::Option& option) {
    if (option.Kind() == CommandLine::ValueKind::Integer) return IntegerText(parseResult.GetInteger(option));
    return parseResult.GetText(option);
}

}  // namespace

Http::QueryPairs QueryPairsOf(const CommandLine::ParseResult& parseResult,
                              std::span<const QueryOption> options) {
    Http::QueryPairs pairs;
    pairs.reserve(options.size());
    for (const QueryOption& query : options)
        pairs.emplace_back(std::string(query.key), QueryValue(parseResult, *query.option));
    return pairs;
}

}  // namespace Korvane::Cli::Actions
