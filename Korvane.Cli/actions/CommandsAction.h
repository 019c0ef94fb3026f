#pragma once

#include <optional>
#include <string>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `commands`: every command of the tree it is given (the builder hands it the root it belongs
// to) with its arguments and options, as data.
class CommandsAction : public ActionBase {
  public:
    explicit CommandsAction(const CommandLine::RootCommand& root) : root_(root) {}

    std::optional<std::string> Columns;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const CommandLine::RootCommand& root_;
};

}  // namespace Korvane::Cli::Actions
