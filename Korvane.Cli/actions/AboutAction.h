#pragma once

#include <string>
#include <string_view>

namespace Korvane::Cli::Actions {

class AboutAction {
  public:
    // The program's version without build metadata ("1.0.4").
    static std::string GetVersion();
    // The same rule for any build's versions: the informational version before its "+", else
    // the first three fields of the numeric version, else "0.0.0".
    static std::string GetVersion(std::string_view informationalVersion, std::string_view numericVersion);
};

}  // namespace Korvane::Cli::Actions
