#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `completion <shell>`: a completion script that offers the top-level commands of the tree it
// is given (the builder hands it the root it belongs to).
class CompletionAction : public ActionBase {
  public:
    explicit CompletionAction(const CommandLine::Command& root) : root_(root) {}

    std::string Shell;

    // The names of the root's direct sub-commands, in definition order.
    std::vector<std::string> GetTopLevelCommands() const;
    std::string GenerateBash() const;
    std::string GenerateZsh() const;
    std::string GenerateFish() const;
    std::string GeneratePwsh() const;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    using ScriptGenerator = std::string (CompletionAction::*)() const;
    // The generator of a shell name in any case, or null for another name.
    static ScriptGenerator Generator(std::string_view shell);

    const CommandLine::Command& root_;
};

}  // namespace Korvane::Cli::Actions
