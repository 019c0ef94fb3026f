#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `completion <shell>`: a completion script that offers the top-level commands.
class CompletionAction : public ActionBase {
  public:
    CompletionAction() = default;

    std::string Shell;

    // The names of the root's direct sub-commands, in definition order.
    static std::vector<std::string> GetTopLevelCommands();
    static std::string GenerateBash();
    static std::string GenerateZsh();
    static std::string GenerateFish();
    static std::string GeneratePwsh();

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    using ScriptGenerator = std::string (*)();
    // The generator of a shell name in any case, or null for another name.
    static ScriptGenerator Generator(std::string_view shell);
};

}  // namespace Korvane::Cli::Actions
