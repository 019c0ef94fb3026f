#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli::Actions {

// A query key and the option (text or integer) whose value it carries.
struct QueryOption {
    std::string_view key;
    const CommandLine::Option* option;
};

// An integer as the decimal text it puts in a query or a path, or none when it has no value.
std::optional<std::string> IntegerText(const std::optional<std::int32_t>& value);

// A text or integer option's value as the text it puts in a query, or none when not given.
std::optional<std::string> QueryValue(const CommandLine::ParseResult& parseResult,
                                      const CommandLine::Option& option);

// The value of each of the options, in their order.
std::vector<std::optional<std::string>> QueryValues(const CommandLine::ParseResult& parseResult,
                                                    const std::vector<QueryOption>& options);

}  // namespace Korvane::Cli::Actions
