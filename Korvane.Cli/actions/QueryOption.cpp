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

}  // namespace Korvane::Cli::Actions
