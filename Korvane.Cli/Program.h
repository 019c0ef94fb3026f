#pragma once

namespace Korvane::Cli::Program {

// The entry point: loads the environment, builds the command tree, parses and runs one command.
int Main(int argc, char** argv);

}  // namespace Korvane::Cli::Program
