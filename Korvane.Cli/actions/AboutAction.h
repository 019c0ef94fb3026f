#pragma once

#include <string>
#include <string_view>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `about`: which build runs where, with which secret store, and where its files are.
class AboutAction : public ActionBase {
  public:
    // The program's version without build metadata ("1.0.4").
    static std::string GetVersion();
    // The same rule for any build's versions: the informational version before its "+", else
    // the first three fields of the numeric version, else "0.0.0".
    static std::string GetVersion(std::string_view informationalVersion, std::string_view numericVersion);
    // The leading numeric fields of a kernel release ("6.1.0-18-amd64" gives "6.1.0"): at most
    // four, at least two (missing ones are 0).
    static std::string OsVersion(std::string_view release);

  protected:
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
