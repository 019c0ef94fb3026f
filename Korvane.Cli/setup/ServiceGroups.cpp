/*
 * Registers the commands for the service's own resources, some directly under the root and some in
 * groups. Most go through the local AddCommand, which adds a list of options to an action made
 * without values. Webhook deletion and the exports differ, because their actions are constructed
 * with a value: the text of an argument, or the entry of the export table. The export group is
 * driven by that table, so its sub-commands follow the entries of ExportKinds.
 */
#include <utility>

#include "Korvane.Cli/actions/ExportAction.h"
#include "Korvane.Cli/actions/ResourceReads.h"
#include "Korvane.Cli/actions/WebhookActions.h"
#include "Korvane.Cli/setup/Builders.h"

// The service's own resources: the connection test, webhooks, exports, statistics, the
// reference lists and the settings.
namespace Korvane::Cli {

namespace {

using Options = std::initializer_list<const CommandLine::Option*>;

// An export type's options in the order of its help: its filters', then the three every type takes.
void AddExportOptions(CommandLine::Command& command, unsigned filters) {
    using namespace Actions;
    // Pairs a filter bit with an option it brings in. A bit may occur more than once: DateFilter
    // has two rows, as a date range needs both a start and an end. The order of the rows, not the
    // value of the bits, sets the order in the help.
    constexpr std::pair<unsigned, const CommandLine::Option*> filterOptions[] = {
        {DateFilter, &Setup::ExportFromOption},           {DateFilter, &Setup::ExportToOption},
        {SearchFilter, &Setup::ExportSearchTermOption},   {CustomerFilter, &Setup::ExportCustomerIdOption},
        {SupplierFilter, &Setup::ExportSupplierIdOption}, {ColleagueFilter, &Setup::ExportColleagueIdOption},
        {BankAccountSegment, &Setup::ExportIdOption},
    };
    // With filters equal to DateFilter | CustomerFilter, for example, this adds the from, to and
    // customer id options, and the loop after it adds sheets, format and out.
    for (const auto& [filter, option] : filterOptions)
        if (filters & filter) command.Add(*option);
    for (const CommandLine::Option* option :
         {&Setup::ExportSheetsOption, &Setup::ExportFormatOption, &Setup::ExportOutOption})
        command.Add(*option);
}

// Wraps the builder of the same name to take options as a braced list. The list is walked before
// the call returns, which matters because its backing array does not outlive the calling
// expression.
template <typename Action>
void AddCommand(CommandLine::Command& parent, const char* name, const char* description,
                Options options = {}) {
    CommandLine::Command& command = Builders::AddCommand<Action>(parent, name, description);
    for (const CommandLine::Option* option : options) command.Add(*option);
}

}  // namespace

void Setup::AddHello(CommandLine::RootCommand& root) {
    AddCommand<Actions::HelloAction>(root, "hello", "Test API key and display connection info");
}

void Setup::AddWebhooks(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "webhook", "Manage webhooks");
    AddCommand<Actions::WebhookListAction>(group, "list", "List webhooks");
    AddCommand<Actions::WebhookCreateAction>(
        group, "create", "Create a webhook",
        {&WebhookNameOption, &UrlOption, &WebhookTypeOption, &SecretKeyOption});
    // Goes to the builder directly, since this action needs the argument's value in its
    // constructor.
    Builders::AddArgumentCommand<Actions::WebhookDeleteAction>(
        group, "delete", "Delete a webhook", IdOrUrlArgument,
        [](const CommandLine::ParseResult& result, const CommandLine::Argument& argument) {
            // Read as text because the argument accepts an id or a URL.
            return *result.GetText(argument);
        });
}

void Setup::AddExports(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "export", "Export data");
    for (const Actions::ExportKind& kind : Actions::ExportKinds) {
        CommandLine::Command& command = group.Add(kind.type, kind.description);
        AddExportOptions(command, kind.filters);
        // The factory runs long after this loop has ended, so it keeps a reference to the entry in
        // ExportKinds. The entries must stay in place as long as the command tree is used.
        Bind(command,
             [&kind] { return std::unique_ptr<Actions::ActionBase>(new Actions::ExportAction(kind)); });
    }
}

void Setup::AddStats(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "stats", "View turnover and statistics");
    AddCommand<Actions::StatsMonthAction>(group, "by-month", "Statistics broken down by month",
                                          {&YearOption});
    AddCommand<Actions::StatsTurnoverAction>(group, "turnover",
                                             "Turnover statistics (current vs previous year/month)");
    AddCommand<Actions::StatsTurnoverEvolutionAction>(
        group, "evolution", "Turnover evolution over multiple years", {&ByOption, &YearsOption});
}

void Setup::AddVats(CommandLine::RootCommand& root) {
    AddCommand<Actions::VatsAction>(root, "vats", "List VAT rates");
}

void Setup::AddUnits(CommandLine::RootCommand& root) {
    AddCommand<Actions::UnitsAction>(root, "units", "List units of measure");
}

void Setup::AddClassifications(CommandLine::RootCommand& root) {
    AddCommand<Actions::ClassificationsAction>(root, "classifications", "List classifications",
                                               {&ClassificationTypeOption});
}

void Setup::AddSettings(CommandLine::RootCommand& root) {
    AddCommand<Actions::SettingsAction>(root, "settings", "Get account settings");
}

}  // namespace Korvane::Cli
