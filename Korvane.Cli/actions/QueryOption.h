#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli::Actions {

// A query key and the option (text or integer) whose value it carries.
struct QueryOption {
    std::string_view key;
    const CommandLine::Option* option;
};

// A text or integer option's value as the text it puts in a query, or none when not given.
std::optional<std::string> QueryValue(const CommandLine::ParseResult& parseResult,
                                      const CommandLine::Option& option);

}  // namespace Korvane::Cli::Actions
