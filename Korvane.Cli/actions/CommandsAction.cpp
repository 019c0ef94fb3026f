/*
 * Prints the command tree as a list in the chosen output form, built from a root that the action
 * holds by reference and that therefore has to outlive it.
 */
#include "Korvane.Cli/actions/CommandsAction.h"

#include "Korvane.Cli/introspection/CommandTree.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"

namespace Korvane::Cli::Actions {

bool CommandsAction::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;
    Columns = parseResult.GetText(Setup::ColumnsOption);
    return true;
}

int CommandsAction::ExecuteAsync() {
    return Output::OutputFormatter::WriteList(CommandTree::ToJson(root_), OutputType, "path|description",
                                              Columns, NoColor);
}

}  // namespace Korvane::Cli::Actions
