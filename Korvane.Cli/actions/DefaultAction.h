#pragma once

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// A bare `korvane`: the welcome screen, or the missing-configuration report.
class DefaultAction : public ActionBase {
  public:
    DefaultAction() = default;
    // True when an API key exists for the profile "default" (environment, secret store or profile file).
    static bool HasConfig();

  protected:
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
