#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli::CommandLine {

// The names of the command's sub-commands and options closest to a mistyped token: edit
// distance at most 3, only the smallest distance found, the longest common prefix first.
std::vector<std::string> TypoCandidates(const Command& command, std::string_view token);

// The names of the command's sub-commands and options that start with `partial`, sorted.
std::vector<std::string> Completions(const Command& command, std::string_view partial);

}  // namespace Korvane::Cli::CommandLine
