#pragma once

#include <optional>
#include <string>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `schema`: the documented request bodies as a list, or one in detail.
class SchemaAction : public ActionBase {
  public:
    SchemaAction() = default;

    std::optional<std::string> Entity;
    // The words after the entity, joined by single blanks ("family create"); none when absent.
    std::optional<std::string> Operation;
    std::optional<std::string> Columns;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
