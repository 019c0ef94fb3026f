#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Cli::CommandLine {

// Splits one line as a shell splits a simple command line: white space separates tokens,
// double quotes group (and are removed); "" gives an empty token.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Replaces every argument that begins with "@" by the tokens of the file it names, nested
// files included. Failures are added to `errors` and the argument yields no tokens.
std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args,
                                             std::vector<std::string>& errors);

}  // namespace Korvane::Cli::CommandLine
