#pragma once

#include <optional>
#include <string>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `commands`: every command with its arguments and options, as data.
class CommandsAction : public ActionBase {
  public:
    CommandsAction() = default;

    std::optional<std::string> Columns;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
