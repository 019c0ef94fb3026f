/*
 * Builds the root command of korvane once and runs the actions bound to its commands. Root() puts
 * the shared options on the root, binds the action of the root itself and then hands the root to
 * one builder after the other. RunAction() is where the handler made by Bind ends up, with a fresh
 * action for each run.
 */
#include "Korvane.Cli/Setup.h"

#include "Korvane.Cli/actions/ActionBase.h"
#include "Korvane.Cli/actions/DefaultAction.h"
#include "Korvane.Cli/actions/RecordKind.h"

namespace Korvane::Cli {

namespace {

constexpr const char* RootDescription =
    "Korvane CLI \u2014 manage your Korvane account from the command line\n"
    "\n"
    "Examples:\n"
    "  korvane config create                                          # store API key\n"
    "  korvane customer list --output json                            # list customers as JSON\n"
    "  korvane invoice list --from 2026-01-01 --to 2026-12-31        # filter by date\n"
    "  korvane invoice get 42 --output yaml                           # get one record\n"
    "  korvane customer create --company-name ACME --email billing@acme.example # create from flags\n"
    "  cat invoice.json | korvane invoice create --file -             # create from stdin\n"
    "  korvane export invoices --from 2026-01-01 --out report.csv     # export to file";

}  // namespace

void Setup::AddListOptions(Command& command) {
    // The list holds pointers because an initializer list copies its elements, and the options are
    // shared objects.
    for (const Option* option :
         {&AllPagesOption, &LimitOption, &PageOption, &PageSizeOption, &QueryOption, &OrderByOption})
        command.Add(*option);
}

void Setup::AddPersonOptions(Command& command) {
    for (const Actions::FieldOption& field : Actions::PersonFields) command.Add(*field.option);
}

// Owns the action for the run. The guard below is destroyed before the parameter, so Dispose() is
// called while the action is still whole; from the base destructor, the virtual DisposeResources()
// would no longer reach the derived override.
int Setup::RunAction(std::unique_ptr<Actions::ActionBase> action, const CommandLine::ParseResult& result,
                     const Platform::CancellationToken& token) {
    // Disposed in every outcome, also when the run fails with an exception.
    struct DisposeOnExit {
        Actions::ActionBase& action;
        ~DisposeOnExit() { action.Dispose(); }
    } disposeOnExit{*action};
    return action->RunAsync(result, token);
}

const CommandLine::RootCommand& Setup::Root() {
    // Never destroyed: taking its few hundred objects apart at exit would cost about as much
    // as building them.
    static const CommandLine::RootCommand* const root = [] {
        // Held by a unique_ptr while it is filled, so an exception from a builder frees the
        // half-built tree; release() gives it up once it is complete. After such an exception the
        // static counts as not initialized, and the next call builds it again.
        auto command = std::make_unique<CommandLine::RootCommand>("korvane", RootDescription,
                                                                  KORVANE_INFORMATIONAL_VERSION);
        for (const Option* option :
             {&ApiKeyOption, &EndpointOption, &OutputOption, &ColumnsOption, &VerboseOption, &NoColorOption,
              &ShowTimeOption, &QuietOption, &YesOption, &FileOption})
            command->Add(*option);
        // The same array is read by index in ActionBase::SetupArgs(), where the position of a flag
        // is its rank.
        for (const Option& shorthand : ShorthandOptions) command->Add(shorthand);
        command->Add(ProfileOption);
        Bind(*command, [] { return std::unique_ptr<Actions::ActionBase>(new Actions::DefaultAction()); });
        // A new group needs its call here: the completion scripts and the `commands` listing read
        // this tree, so a builder that is not called is missing from both.
        AddAbout(*command);
        AddVersion(*command);
        AddConfig(*command);
        AddCompletion(*command);
        AddCommands(*command);
        AddSchema(*command);
        AddHello(*command);
        AddCustomers(*command);
        AddSuppliers(*command);
        AddProducts(*command);
        AddInvoices(*command);
        AddQuotes(*command);
        AddCredits(*command);
        AddReceipts(*command);
        AddContacts(*command);
        AddColleagues(*command);
        AddWebhooks(*command);
        AddExports(*command);
        AddStats(*command);
        AddVats(*command);
        AddUnits(*command);
        AddClassifications(*command);
        AddSettings(*command);
        return command.release();
    }();
    return *root;
}

}  // namespace Korvane::Cli
