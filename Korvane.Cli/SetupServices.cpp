/*
 * Builds the commands outside the record groups: hello, webhook, stats, vats, units,
 * classifications and settings. MakeCommand covers those whose action needs nothing to be
 * constructed; deleting a webhook is put together by hand, because its action takes the target as
 * a constructor argument. Each builder moves its finished command or group into the root.
 */
#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/ResourceReads.h"
#include "Korvane.Cli/actions/WebhookActions.h"

namespace Korvane::Cli {

namespace {

using CommandPtr = std::unique_ptr<CommandLine::Command>;

// Action must have a constructor without arguments. The options are pointers to the shared objects
// in Setup, so the action can read their values from the parse result with the same objects.
template <typename Action>
CommandPtr MakeCommand(const char* name, const char* description,
                       std::initializer_list<const CommandLine::Option*> options = {}) {
    auto command = std::make_unique<CommandLine::Command>(name, description);
    for (const CommandLine::Option* option : options) command->Add(*option);
    // A new action is made for each run, so no state carries over from one run to the next.
    Setup::Bind(*command, [] { return std::unique_ptr<Actions::ActionBase>(new Action()); });
    return command;
}

}  // namespace

void Setup::AddHello(CommandLine::RootCommand& root) {
    root.Add(MakeCommand<Actions::HelloAction>("hello", "Test API key and display connection info"));
}

void Setup::AddWebhooks(CommandLine::RootCommand& root) {
    auto group = std::make_unique<CommandLine::Command>("webhook", "Manage webhooks");
    group->Add(MakeCommand<Actions::WebhookListAction>("list", "List webhooks"));
    group->Add(MakeCommand<Actions::WebhookCreateAction>(
        "create", "Create a webhook",
        {&WebhookNameOption, &UrlOption, &WebhookTypeOption, &SecretKeyOption}));
    auto remove = std::make_unique<CommandLine::Command>("delete", "Delete a webhook");
    remove->Add(IdOrUrlArgument);
    // This factory accepts the parse result, so Bind passes it in. It needs no capture, as
    // IdOrUrlArgument is a static member, and the text is present because the argument's arity is
    // ExactlyOne.
    Bind(*remove, [](const CommandLine::ParseResult& result) {
        return std::unique_ptr<Actions::ActionBase>(
            new Actions::WebhookDeleteAction(*result.GetText(IdOrUrlArgument)));
    });
    group->Add(std::move(remove));
    root.Add(std::move(group));
}

void Setup::AddStats(CommandLine::RootCommand& root) {
    auto group = std::make_unique<CommandLine::Command>("stats", "View turnover and statistics");
    group->Add(
        MakeCommand<Actions::StatsMonthAction>("by-month", "Statistics broken down by month", {&YearOption}));
    // Has no options of its own; the global ones still apply, since they are recursive from the
    // root.
    group->Add(MakeCommand<Actions::StatsTurnoverAction>(
        "turnover", "Turnover statistics (current vs previous year/month)"));
    group->Add(MakeCommand<Actions::StatsTurnoverEvolutionAction>(
        "evolution", "Turnover evolution over multiple years", {&ByOption, &YearsOption}));
    root.Add(std::move(group));
}

void Setup::AddVats(CommandLine::RootCommand& root) {
    root.Add(MakeCommand<Actions::VatsAction>("vats", "List VAT rates"));
}

void Setup::AddUnits(CommandLine::RootCommand& root) {
    root.Add(MakeCommand<Actions::UnitsAction>("units", "List units of measure"));
}

void Setup::AddClassifications(CommandLine::RootCommand& root) {
    // Uses its own --type object, not the one of customers, products or webhooks.
    root.Add(MakeCommand<Actions::ClassificationsAction>("classifications", "List classifications",
                                                         {&ClassificationTypeOption}));
}

void Setup::AddSettings(CommandLine::RootCommand& root) {
    root.Add(MakeCommand<Actions::SettingsAction>("settings", "Get account settings"));
}

}  // namespace Korvane::Cli
