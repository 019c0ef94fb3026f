#pragma once

#include <optional>
#include <string>
#include <vector>

// What the process is started with: its command line and its environment variables, as UTF-8
// on every platform (Windows hands both over as UTF-16).
namespace Korvane::Cli::Platform::Environment {

// The arguments after the program's name; `argc` and `argv` are main's, which Windows fills
// from the ANSI code page, so there the wide command line is read instead.
std::vector<std::string> Arguments(int argc, char** argv);

// The value of the environment variable `name`; none when it is not set. Names are matched as
// the platform matches them (without regard to case on Windows).
std::optional<std::string> Variable(const std::string& name);

// Sets the variable unless it is set already (an empty value counts as set). Only while no
// other thread runs: at start-up.
void SetVariableIfUnset(const std::string& name, const std::string& value);

}  // namespace Korvane::Cli::Platform::Environment
