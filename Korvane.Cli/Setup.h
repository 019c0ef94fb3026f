#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli {

namespace Actions {
class ActionBase;
}

// The whole command line of korvane: every shared option and argument object (defined
// once; every command that offers an option holds that same object, and actions read
// values by passing it), the allowed-values map, and the root command with its groups.
class Setup {
  public:
    using Option = CommandLine::Option;
    using Argument = CommandLine::Argument;
    using Command = CommandLine::Command;
    // An option or argument object and its value names, for the command listing.
    using AllowedValuesEntry = std::pair<const void*, std::vector<std::string>>;

    // The global options, recursive, in the order of the root's help.
    static const Option ApiKeyOption, EndpointOption, OutputOption, ColumnsOption, VerboseOption,
        NoColorOption, ShowTimeOption, QuietOption, YesOption, FileOption, JsonOption, YamlOption,
        CJsonOption, MdOption, TsvOption, CsvOption, ToonOption, ProfileOption;

    // The list options.
    static const Option AllPagesOption, LimitOption, PageOption, PageSizeOption, QueryOption, OrderByOption;

    // Configuration, version, completion and schema.
    static const Option DefaultOutputOption, CheckOption;
    static const Argument ShellArgument, EntityArgument, OperationArgument;

    // Invoice list filters, find criteria, the product list filter.
    static const Option InvoiceFromOption, InvoiceToOption, InvoiceCustomerIdOption, InvoiceStatusOption;
    static const Option FindEmailOption, FindNumberOption, FindInternalIdOption, FindReferenceOption;
    static const Option FamilyIdOption;

    // Statistics and export.
    static const Option YearOption, ByOption, YearsOption;
    static const Option ExportFromOption, ExportToOption, ExportOutOption, ExportFormatOption,
        ExportSheetsOption, ExportSearchTermOption, ExportCustomerIdOption, ExportSupplierIdOption,
        ExportColleagueIdOption, ExportIdOption;

    // Downloads, webhook deletion, classifications.
    static const Option DownloadFileOption;
    static const Argument IdOrUrlArgument;
    static const Option ClassificationTypeOption;

    // Record fields: the person options, then each group's own.
    static const Option TitleOption, FirstNameOption, LastNameOption, EmailOption, PhoneOption,
        CellPhoneOption, NumberOption, InternalIdOption, InternalNotesOption, ActiveOption;
    static const Option CustomerCompanyNameOption, CustomerTypeOption;
    static const Option SupplierNameOption, PaymentMethodOption;
    static const Option ContactCompanyNameOption, FunctionOption, ServiceOption;
    static const Option ColleagueNameOption, IsPartnerOption, UserIdOption;
    static const Option ProductNameOption, DescriptionOption, UnitPriceOption, PurchasePriceOption,
        ProductTypeOption, ProductNumberOption, ProductActiveOption, ProductInternalIdOption;
    static const Option WebhookNameOption, UrlOption, WebhookTypeOption, SecretKeyOption;

    // The root command, built on first use (after the .env file is loaded).
    static const CommandLine::RootCommand& Root();
    static const std::vector<AllowedValuesEntry>& AllowedValues();

    static void AddListOptions(Command& command);
    static void AddPersonOptions(Command& command);

    // Ties a command to its action: per run the factory (called with the parse result, or with
    // nothing) makes a fresh action, which runs its life cycle and is disposed whatever the
    // outcome. The factory is kept as it is: one that holds a pointer or two costs no allocation.
    template <typename Factory>
    static void Bind(Command& command, Factory factory) {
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
    static void AddAbout(CommandLine::RootCommand& root);
    static void AddVersion(CommandLine::RootCommand& root);
    static void AddConfig(CommandLine::RootCommand& root);
    static void AddCompletion(CommandLine::RootCommand& root);
    static void AddCommands(CommandLine::RootCommand& root);
    static void AddSchema(CommandLine::RootCommand& root);
    static void AddCustomers(CommandLine::RootCommand& root);
    static void AddSuppliers(CommandLine::RootCommand& root);
    static void AddProducts(CommandLine::RootCommand& root);
    static void AddInvoices(CommandLine::RootCommand& root);
    static void AddQuotes(CommandLine::RootCommand& root);
    static void AddCredits(CommandLine::RootCommand& root);
    static void AddReceipts(CommandLine::RootCommand& root);
    static void AddContacts(CommandLine::RootCommand& root);
    static void AddColleagues(CommandLine::RootCommand& root);
    static void AddHello(CommandLine::RootCommand& root);
    static void AddWebhooks(CommandLine::RootCommand& root);
    static void AddExports(CommandLine::RootCommand& root);
    static void AddStats(CommandLine::RootCommand& root);
    static void AddVats(CommandLine::RootCommand& root);
    static void AddUnits(CommandLine::RootCommand& root);
    static void AddClassifications(CommandLine::RootCommand& root);
    static void AddSettings(CommandLine::RootCommand& root);

  private:
    static int RunAction(std::unique_ptr<Actions::ActionBase> action, const CommandLine::ParseResult& result,
                         const Platform::CancellationToken& token);
};

}  // namespace Korvane::Cli
