#pragma once

#include <string>
#include <vector>

namespace Korvane::Cli::Program {

// The entry point: loads the environment, builds the command tree, parses and runs one command.
// `arguments` are those after the program's name, as UTF-8.
int Main(const std::vector<std::string>& arguments);

}  // namespace Korvane::Cli::Program
