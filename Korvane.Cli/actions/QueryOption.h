#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"

namespace Korvane::Cli::Actions {

// A query key and the option (text or integer) whose value it carries.
struct QueryOption {
    std::string_view key;
    const CommandLine::Option* option;
};

// An integer as the decimal text it puts in a query or a path, or none when it has no value.
std::optional<std::string> IntegerText(const std::optional<std::int32_t>& value);

// Each option's key and value, in the options' order; a pair whose option was not given has no value.
Http::QueryPairs QueryPairsOf(const CommandLine::ParseResult& parseResult,
                              std::span<const QueryOption> options);

}  // namespace Korvane::Cli::Actions
