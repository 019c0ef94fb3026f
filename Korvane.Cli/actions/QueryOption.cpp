#include "Korvane.Cli/actions/QueryOption.h"

namespace Korvane::Cli::Actions {

std::optional<std::string> QueryValue(const CommandLine::ParseResult& parseResult,
                                      const CommandLine::Option& option) {
    if (option.Kind() == CommandLine::ValueKind::Integer) {
        if (auto value = parseResult.GetInteger(option)) return std::to_string(*value);
        return std::nullopt;
    }
    return parseResult.GetText(option);
}

}  // namespace Korvane::Cli::Actions
