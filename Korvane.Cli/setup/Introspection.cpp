/*
 * Attaches three commands straight to the root, without a group between. Their factories take no
 * parse result, so the arguments declared here are not passed to the actions' constructors.
 */
#include "Korvane.Cli/actions/CommandsAction.h"
#include "Korvane.Cli/actions/CompletionAction.h"
#include "Korvane.Cli/actions/SchemaAction.h"
#include "Korvane.Cli/setup/Builders.h"

// The commands that describe the program itself and need no service: completion, commands, schema.
namespace Korvane::Cli {

// AddCommand returns the new command, which lets the argument be chained on.
void Setup::AddCompletion(CommandLine::RootCommand& root) {
    Builders::AddCommand<Actions::CompletionAction>(root, "completion", "Output shell completion script")
        .Add(ShellArgument);
}

void Setup::AddCommands(CommandLine::RootCommand& root) {
    Builders::AddCommand<Actions::CommandsAction>(
        root, "commands", "List every command with its options and types, as data (use --toon or --json)");
}

void Setup::AddSchema(CommandLine::RootCommand& root) {
    CommandLine::Command& schema = Builders::AddCommand<Actions::SchemaAction>(
        root, "schema", "Show the JSON request-body shape for a create/update command");
    // The entity is declared before the operation; keep this order.
    schema.Add(EntityArgument);
    schema.Add(OperationArgument);
}

}  // namespace Korvane::Cli
