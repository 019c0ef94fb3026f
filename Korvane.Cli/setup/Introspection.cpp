#include "Korvane.Cli/actions/CommandsAction.h"
#include "Korvane.Cli/actions/CompletionAction.h"
#include "Korvane.Cli/actions/SchemaAction.h"
#include "Korvane.Cli/setup/Builders.h"

// The commands that describe the program itself and need no service: completion, commands, schema.
namespace Korvane::Cli {

// The completion scripts and the listing describe the tree they were built into.
void Setup::AddCompletion(CommandLine::RootCommand& root) {
    CommandLine::Command& completion = root.Add("completion", "Output shell completion script");
    completion.Add(ShellArgument);
    Bind(completion,
         [&root] { return std::unique_ptr<Actions::ActionBase>(new Actions::CompletionAction(root)); });
}

void Setup::AddCommands(CommandLine::RootCommand& root) {
    CommandLine::Command& commands =
        root.Add("commands", "List every command with its options and types, as data (use --toon or --json)");
    Bind(commands,
         [&root] { return std::unique_ptr<Actions::ActionBase>(new Actions::CommandsAction(root)); });
}

void Setup::AddSchema(CommandLine::RootCommand& root) {
    CommandLine::Command& schema = Builders::AddCommand<Actions::SchemaAction>(
        root, "schema", "Show the JSON request-body shape for a create/update command");
    // The entity is declared before the operation; keep this order.
    schema.Add(EntityArgument);
    schema.Add(OperationArgument);
}

}  // namespace Korvane::Cli
