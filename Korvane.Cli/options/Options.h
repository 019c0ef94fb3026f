#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/output/OutputType.h"

// Every shared option and argument object of korvane's command line, defined once: every command
// that offers an option holds that same object, and actions read values by passing it. They live
// below the actions, so that an action reads its options without the builder of the command tree
// (Setup.h), which reopens this namespace.
namespace Korvane::Cli::Setup {

using Option = CommandLine::Option;
using Argument = CommandLine::Argument;
// An option or argument object and its value names, for the command listing.
using AllowedValuesEntry = std::pair<const void*, std::vector<std::string>>;

// The global options, recursive, in the order of the root's help: the shorthand flags of the
// output forms stand between --file and --profile.
extern const Option ApiKeyOption, EndpointOption, OutputOption, ColumnsOption, VerboseOption, NoColorOption,
    ShowTimeOption, QuietOption, YesOption, FileOption, ProfileOption;
// The flag of each form in Output::ShorthandForms, at the same place.
extern const std::array<Option, Output::ShorthandCount> ShorthandOptions;

// The list options.
extern const Option AllPagesOption, LimitOption, PageOption, PageSizeOption, QueryOption, OrderByOption;

// Configuration, version, completion and schema.
extern const Option DefaultOutputOption, CheckOption;
extern const Argument ShellArgument, EntityArgument, OperationArgument;

// Invoice list filters, find criteria, the product list filter.
extern const Option InvoiceFromOption, InvoiceToOption, InvoiceCustomerIdOption, InvoiceStatusOption;
extern const Option FindEmailOption, FindNumberOption, FindInternalIdOption, FindReferenceOption;
extern const Option FamilyIdOption;

// Statistics and export.
extern const Option YearOption, ByOption, YearsOption;
extern const Option ExportFromOption, ExportToOption, ExportOutOption, ExportFormatOption, ExportSheetsOption,
    ExportSearchTermOption, ExportCustomerIdOption, ExportSupplierIdOption, ExportColleagueIdOption,
    ExportIdOption;

// Downloads, webhook deletion, classifications.
extern const Option DownloadFileOption;
extern const Argument IdOrUrlArgument;
extern const Option ClassificationTypeOption;

// Record fields: the person options, then each group's own.
extern const Option TitleOption, FirstNameOption, LastNameOption, EmailOption, PhoneOption, CellPhoneOption,
    NumberOption, InternalIdOption, InternalNotesOption, ActiveOption;
extern const Option CustomerCompanyNameOption, CustomerTypeOption;
extern const Option SupplierNameOption, PaymentMethodOption;
extern const Option ContactCompanyNameOption, FunctionOption, ServiceOption;
extern const Option ColleagueNameOption, IsPartnerOption, UserIdOption;
extern const Option ProductNameOption, DescriptionOption, UnitPriceOption, PurchasePriceOption,
    ProductTypeOption, ProductNumberOption, ProductActiveOption, ProductInternalIdOption;
extern const Option WebhookNameOption, UrlOption, WebhookTypeOption, SecretKeyOption;

// The value names the command listing reports for an object; the parser does not enforce them.
const std::vector<AllowedValuesEntry>& AllowedValues();

}  // namespace Korvane::Cli::Setup
