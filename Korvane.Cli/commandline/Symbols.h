#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"

// What a command accepts, as the parser, the help and the suggestions all see it.
namespace Korvane::Cli::CommandLine {

// The options valid on a command: its own, then the recursive options of its ancestors
// (nearest first). An inherited option is left out when an option already listed uses
// one of its names: a command's own option takes the place of a global one.
std::vector<const Option*> ValidOptions(const Command& command);

// The option among `options` that has `name` as its name or an alias; null when none.
const Option* FindOption(const std::vector<const Option*>& options, std::string_view name);

// The sub-command called `name`; null when none.
const Command* FindSubcommand(const Command& command, std::string_view name);

// The names of an option as help shows them: "-" forms, then "--" forms, then "/" forms,
// each sorted, a name dropped when a form with another prefix already shows it
// ("-?, -h, --help"). Views of the option's own names.
struct DisplayNames {
    std::array<std::string_view, Option::MaxNames> names;
    std::size_t count = 0;
    const std::string_view* begin() const { return names.data(); }
    const std::string_view* end() const { return names.data() + count; }
};
DisplayNames DisplayAliases(const Option& option);

// "<name>" for a required argument, "[<name>]" for one that may be left out.
std::string ArgumentUsage(const Argument& argument);

}  // namespace Korvane::Cli::CommandLine
