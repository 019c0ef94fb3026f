#include "Korvane.Cli/actions/QueryOption.h"

namespace Korvane::Cli::Actions {

std::optional<std::string> IntegerText(const std::optional<std::int32_t>& value) {
    if (!value) return std::nullopt;
    return std::to_string(*value);
}

std::optional<std::string> QueryValue(const CommandLine::ParseResult& parseResult,
                                      const CommandLine::Option& option) {
    if (option.Kind() == CommandLine::ValueKind::Integer) return IntegerText(parseResult.GetInteger(option));
    return parseResult.GetText(option);
}

std::vector<std::optional<std::string>> QueryValues(const CommandLine::ParseResult& parseResult,
                                                    const std::vector<QueryOption>& options) {
    std::vector<std::optional<std::string>> values;
    values.reserve(options.size());
    for (const QueryOption& query : options) values.push_back(QueryValue(parseResult, *query.option));
    return values;
}

}  // namespace Korvane::Cli::Actions
