#pragma once

#include <memory>
#include <type_traits>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/options/Options.h"

namespace Korvane::Cli {

namespace Actions {
class ActionBase;
}

// The whole command line of korvane: the shared option and argument objects (options/Options.h),
// and the root command with its groups, built here from the actions.
namespace Setup {

using Command = CommandLine::Command;

// The root command, built on first use (after the .env file is loaded).
const CommandLine::RootCommand& Root();

void AddListOptions(Command& command);
void AddPersonOptions(Command& command);

// Runs one action's life cycle and disposes it whatever the outcome; the binding of Bind.
int RunAction(std::unique_ptr<Actions::ActionBase> action, const CommandLine::ParseResult& result,
              const Platform::CancellationToken& token);

// Ties a command to its action: per run the factory (called with the parse result, or with
// nothing) makes a fresh action, which runs its life cycle and is disposed whatever the
// outcome. The factory is kept as it is: one that holds a pointer or two costs no allocation.
template <typename Factory>
void Bind(Command& command, Factory factory) {
    command.SetAction(
        [factory](const CommandLine::ParseResult& result, const Platform::CancellationToken& token) {
            if constexpr (std::is_invocable_v<const Factory&, const CommandLine::ParseResult&>) {
                return RunAction(factory(result), result, token);
            } else {
                return RunAction(factory(), result, token);
            }
        });
}

// The top-level command builders, in the order of the root's sub-commands; each family of
// groups has its file in setup/.
void AddAbout(CommandLine::RootCommand& root);
void AddVersion(CommandLine::RootCommand& root);
void AddConfig(CommandLine::RootCommand& root);
void AddCompletion(CommandLine::RootCommand& root);
void AddCommands(CommandLine::RootCommand& root);
void AddSchema(CommandLine::RootCommand& root);
void AddCustomers(CommandLine::RootCommand& root);
void AddSuppliers(CommandLine::RootCommand& root);
void AddProducts(CommandLine::RootCommand& root);
void AddInvoices(CommandLine::RootCommand& root);
void AddQuotes(CommandLine::RootCommand& root);
void AddCredits(CommandLine::RootCommand& root);
void AddReceipts(CommandLine::RootCommand& root);
void AddContacts(CommandLine::RootCommand& root);
void AddColleagues(CommandLine::RootCommand& root);
void AddHello(CommandLine::RootCommand& root);
void AddWebhooks(CommandLine::RootCommand& root);
void AddExports(CommandLine::RootCommand& root);
void AddStats(CommandLine::RootCommand& root);
void AddVats(CommandLine::RootCommand& root);
void AddUnits(CommandLine::RootCommand& root);
void AddClassifications(CommandLine::RootCommand& root);
void AddSettings(CommandLine::RootCommand& root);

}  // namespace Setup

}  // namespace Korvane::Cli
