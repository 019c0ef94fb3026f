#pragma once

#include <string>

// What `about` tells of the system the program runs on.
namespace Korvane::Cli::Platform::SystemFacts {

// "macOS", "Windows" or "Linux", else the operating system's own name for itself.
std::string OsName();
// The operating system's version as it reports it, its numbers first ("6.1.0-13-amd64",
// "10.0.19045").
std::string OsRelease();
// The user's temporary folder, ending with a path separator.
std::string TempFolder();

}  // namespace Korvane::Cli::Platform::SystemFacts
