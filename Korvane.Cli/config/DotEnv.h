#pragma once

#include <string>
#include <string_view>

namespace Korvane::Cli::Config {

// Fills environment variables that are not set yet from the nearest ".env" file, so that a
// project folder can carry korvane's settings without exporting them in the shell.
class DotEnv {
  public:
    // Looks for ".env" in the working folder, then in each folder above it, and loads the first
    // one found. Throws std::filesystem::filesystem_error when that file cannot be read.
    static void Load();
    static void Load(const std::string& startFolder);

    // The text without one enclosing pair of matching double or single quotes.
    static std::string_view Unquote(std::string_view value);
};

}  // namespace Korvane::Cli::Config
