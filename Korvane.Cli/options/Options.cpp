/*
 * Defines the option and argument objects that the commands share, each with a name, a help text,
 * a value kind and, for some, an alias or an arity. Global options are built through Global, which
 * makes them recursive; the others are constructed directly. Help texts that depend on a setting
 * or a table are joined at compile time by running one builder twice, first into a counter and
 * then into a buffer of exactly that size. Some flags, such as --type and --name, exist as several
 * objects, so code must use the object its command holds. AllowedValues keys its lists by the
 * addresses of these objects.
 */
#include "Korvane.Cli/options/Options.h"

#include <array>
#include <cstddef>
#include <utility>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/output/OutputType.h"

namespace Korvane::Cli {

using CommandLine::Arity;
using CommandLine::ValueKind;
using Option = CommandLine::Option;
using Argument = CommandLine::Argument;

namespace {

// An option constructed directly, as the list and record options below are, misses the recursive
// mark set here.
constexpr Option Global(std::string_view name, std::string_view description, ValueKind kind,
                        std::string_view alias = {}) {
    Option option(name, description, kind, alias);
    option.SetRecursive(true);
    return option;
}

// A text joined at compile time: one built at start-up would cost every run. `Build` appends the
// pieces to what it is given, once to count them and once to copy them.
template <std::size_t Size>
struct JoinedText {
    // Sized by JoinedLength to the exact number of characters, with no room for a terminating
    // zero; read it through View.
    std::array<char, Size> chars{};
    // The next position to write and, once Build is done, the length of the text.
    std::size_t size = 0;
    // There is no bounds check: a builder that appended more on the copying pass than on the
    // counting pass would write past the array, which stops the compilation because Joined is
    // constexpr.
    constexpr void operator+=(std::string_view piece) {
        for (const char c : piece) chars[size++] = c;
    }
    constexpr std::string_view View() const { return {chars.data(), size}; }
};

template <auto Build>
constexpr std::size_t JoinedLength() {
    // Build is run with this type and with JoinedText, so it can use only what both offer, which
    // in practice is the += operator.
    struct {
        std::size_t size = 0;
        constexpr void operator+=(std::string_view piece) { size += piece.size(); }
    } length;
    Build(length);
    return length.size;
}

// One constant per builder. As a namespace-scope variable it lives as long as the program, so a
// view of it can be kept in an option without dangling.
template <auto Build>
inline constexpr auto Joined = [] {
    JoinedText<JoinedLength<Build>()> text;
    Build(text);
    return text;
}();

// The parameter is auto because the same lambda is called with the counter and with the buffer.
constexpr auto EndpointText = [](auto& text) {
    text += "API base URL (default: ";
    text += Settings::DefaultEndpoint;
    text += ")";
};
// Views the joined constant rather than a temporary, and follows Settings::DefaultEndpoint when
// that changes.
constexpr std::string_view EndpointDescription = Joined<EndpointText>.View();

constexpr auto OutputText = [](auto& text) {
    text += "Output format: ";
    // Receives the counter on the first pass and the buffer on the second, so AppendFormNames has
    // to accept either and append the same pieces both times.
    Output::AppendFormNames(text, " (default)");
};
constexpr std::string_view OutputDescription = Joined<OutputText>.View();

// Each rank gives a lambda of its own, and with it a separate Joined constant: a builder takes no
// argument but the text, so the rank has to be part of its type.
template <std::size_t Rank>
constexpr auto ShorthandText = [](auto& text) {
    text += "Shorthand for --output ";
    text += Output::ShorthandForms[Rank].name;
};

// Expands to one option per rank, in ascending order, so element i carries the flag and the name
// of Output::ShorthandForms[i]. The order must stay so, since the array is matched to that table
// by position.
template <std::size_t... Rank>
constexpr std::array<Option, sizeof...(Rank)> Shorthands(std::index_sequence<Rank...>) {
    return {Global(Output::ShorthandForms[Rank].shorthand.flag, Joined<ShorthandText<Rank>>.View(),
                   ValueKind::Flag)...};
}

}  // namespace

// Global options.
const Option Setup::ApiKeyOption = Global(
    "--api-key", "Korvane API key (overrides KORVANE_CLI_API_KEY env var and config file)", ValueKind::Text);
const Option Setup::EndpointOption = Global("--endpoint", EndpointDescription, ValueKind::Text);
// The lower-case alias is taken here for every command below the root, because the option is
// recursive; ExportOutOption uses the upper-case letter.
const Option Setup::OutputOption = Global("--output", OutputDescription, ValueKind::Text, "-o");
const Option Setup::ColumnsOption =
    Global("--columns", "Pipe-separated dot-path columns, e.g. 'id|name|family.label'", ValueKind::Text);
const Option Setup::VerboseOption =
    Global("--verbose", "Print HTTP request and response to stderr", ValueKind::Flag);
const Option Setup::NoColorOption = Global("--no-color", "Disable ANSI color output", ValueKind::Flag);
const Option Setup::ShowTimeOption = Global("--show-time", "Include time in date columns", ValueKind::Flag);
const Option Setup::QuietOption =
    Global("--quiet", "Suppress all output except errors", ValueKind::Flag, "-q");
const Option Setup::YesOption = Global("--yes", "Skip confirmation prompts", ValueKind::Flag, "-y");
// Names the input. DownloadFileOption has the same flag and alias but names the output, and it is
// not recursive.
const Option Setup::FileOption =
    Global("--file", "Path to JSON/YAML/TOON input file, or '-' for stdin", ValueKind::Text, "-f");
// The index sequence runs from 0 to ShorthandCount - 1, so a form added to the table gets its
// option without a change here.
const std::array<Option, Output::ShorthandCount> Setup::ShorthandOptions =
    Shorthands(std::make_index_sequence<Output::ShorthandCount>());
const Option Setup::ProfileOption =
    Global("--profile", "Configuration profile to use (default: 'default')", ValueKind::Text, "-p");

// List options.
const Option Setup::AllPagesOption("--all-pages", "Fetch and concatenate all pages", ValueKind::Flag);
const Option Setup::LimitOption("--limit", "Maximum number of items to return", ValueKind::Integer);
// Counting from 1 is stated in the help text only; the object itself sets no lower bound.
const Option Setup::PageOption("--page", "Page number (1-based)", ValueKind::Integer);
const Option Setup::PageSizeOption("--page-size", "Items per page", ValueKind::Integer);
const Option Setup::QueryOption("--query", "Full-text search query", ValueKind::Text);
const Option Setup::OrderByOption("--order-by", "Sort field, e.g. 'name'", ValueKind::Text);

// Configuration, version, completion, schema.
const Option Setup::DefaultOutputOption("--default-output",
                                        "Default output format for this profile (e.g. colored-json, yaml)",
                                        ValueKind::Text);
const Option Setup::CheckOption("--check", "Check for a newer version on GitHub", ValueKind::Flag);
// These shell names also stand in AllowedValues below, and the two lists have to be changed
// together.
const Argument Setup::ShellArgument("shell", "Shell type: bash, zsh, fish, pwsh", ValueKind::Text,
                                    Arity::ExactlyOne);
// May be left out, which the help text describes as listing all entities.
const Argument Setup::EntityArgument("entity", "Entity, e.g. invoice, customer, product (omit to list all)",
                                     ValueKind::Text, Arity::ZeroOrOne);
// Takes the words after the entity, so that a key of three words needs no quotes.
const Argument Setup::OperationArgument("operation", "Operation, e.g. create, update (default: create)",
                                        ValueKind::Text, Arity::ZeroOrMore);

// Invoice list filters, find criteria, product list filter.
const Option Setup::InvoiceFromOption("--from", "Start date filter (yyyy-MM-dd)", ValueKind::Text);
const Option Setup::InvoiceToOption("--to", "End date filter (yyyy-MM-dd)", ValueKind::Text);
const Option Setup::InvoiceCustomerIdOption("--customer-id", "Filter by customer ID", ValueKind::Integer);
const Option Setup::InvoiceStatusOption("--status", "Filter by status", ValueKind::Text);
// The find criteria share --email, --number and --internal-id with the record fields further down.
// They are separate objects: here the value is what to look for, there it is what to store.
const Option Setup::FindEmailOption("--email", "Find by email", ValueKind::Text);
const Option Setup::FindNumberOption("--number", "Find by number", ValueKind::Text);
const Option Setup::FindInternalIdOption("--internal-id", "Find by internal ID", ValueKind::Text);
const Option Setup::FindReferenceOption("--reference", "Find by reference", ValueKind::Text);
const Option Setup::FamilyIdOption("--family-id", "Filter by product family ID", ValueKind::Integer);

// Statistics and export.
const Option Setup::YearOption("--year", "Year (default: current)", ValueKind::Integer);
const Option Setup::ByOption("--by", "Group by: customer, supplier, product, colleague", ValueKind::Text);
const Option Setup::YearsOption("--years", "Number of years to include", ValueKind::Integer);
// Same flags as the invoice list filters, but separate objects: an export action must read these
// and not InvoiceFromOption or InvoiceToOption.
const Option Setup::ExportFromOption("--from", "Start date (yyyy-MM-dd)", ValueKind::Text);
const Option Setup::ExportToOption("--to", "End date (yyyy-MM-dd)", ValueKind::Text);
// Differs from the alias of OutputOption by case alone, so the two can be told apart only where
// aliases are compared with case.
const Option Setup::ExportOutOption("--out", "Save exported file to this path", ValueKind::Text, "-O");
const Option Setup::ExportFormatOption(
    "--format", "File format: Excel, EuropeanCsv, AmericanCsv, Tsv, Json, Markdown (default: AmericanCsv)",
    ValueKind::Text);
const Option Setup::ExportSheetsOption("--sheets",
                                       "Sheets to include: Summary (default), Detail, Analysis, All",
                                       ValueKind::Text);
const Option Setup::ExportSearchTermOption("--search-term", "Full-text search", ValueKind::Text);
const Option Setup::ExportCustomerIdOption("--customer-id", "Filter by customer ID", ValueKind::Integer);
const Option Setup::ExportSupplierIdOption("--supplier-id", "Filter by supplier ID", ValueKind::Integer);
const Option Setup::ExportColleagueIdOption("--colleague-id", "Filter by colleague ID", ValueKind::Integer);
const Option Setup::ExportIdOption("--id", "Bank account ID (required)", ValueKind::Integer);

// Downloads, webhook deletion, classifications.
const Option Setup::DownloadFileOption("--file", "Output file path", ValueKind::Text, "-f");
const Argument Setup::IdOrUrlArgument("id-or-url", "Webhook ID or URL", ValueKind::Text, Arity::ExactlyOne);
// One of four objects for --type, next to those of customers, products and webhooks. The webhook
// one takes a list of texts, the others a single text.
const Option Setup::ClassificationTypeOption("--type", "Classification type filter", ValueKind::Text);

// Person fields.
const Option Setup::TitleOption("--title", "Title (e.g. Mr, Ms)", ValueKind::Text);
const Option Setup::FirstNameOption("--first-name", "First name", ValueKind::Text);
const Option Setup::LastNameOption("--last-name", "Last name", ValueKind::Text);
const Option Setup::EmailOption("--email", "Email address", ValueKind::Text);
const Option Setup::PhoneOption("--phone", "Phone number", ValueKind::Text);
const Option Setup::CellPhoneOption("--cell-phone", "Cell phone number", ValueKind::Text);
const Option Setup::NumberOption("--number", "Reference number", ValueKind::Text);
const Option Setup::InternalIdOption("--internal-id", "Internal identifier", ValueKind::Text);
const Option Setup::InternalNotesOption("--internal-notes", "Internal notes", ValueKind::Text);
// Boolean rather than Flag, since the user gives true or false and so can also set a record to
// inactive.
const Option Setup::ActiveOption("--active", "Active status (true/false)", ValueKind::Boolean);

// Group fields.
const Option Setup::CustomerCompanyNameOption("--company-name", "Company name", ValueKind::Text);
// The types named here are repeated in AllowedValues, which has to change with them.
const Option Setup::CustomerTypeOption("--type", "Customer type: Business, Consumer, Government",
                                       ValueKind::Text);
// One of four objects for --name; suppliers, colleagues, products and webhooks each have their
// own, with a help text that fits the record.
const Option Setup::SupplierNameOption("--name", "Supplier company name", ValueKind::Text);
const Option Setup::PaymentMethodOption(
    "--payment-method", "Default payment method: Transfer, Order, Check, Cash, Card, Bill, Usec, Other",
    ValueKind::Text);
const Option Setup::ContactCompanyNameOption("--company-name", "Company name", ValueKind::Text);
const Option Setup::FunctionOption("--function", "Job function / role", ValueKind::Text);
const Option Setup::ServiceOption("--service", "Department or service", ValueKind::Text);
const Option Setup::ColleagueNameOption("--name", "Full name", ValueKind::Text);
const Option Setup::IsPartnerOption("--is-partner", "Is a partner (true/false)", ValueKind::Boolean);
const Option Setup::UserIdOption("--user-id", "User identifier", ValueKind::Text);
const Option Setup::ProductNameOption("--name", "Product name", ValueKind::Text);
const Option Setup::DescriptionOption("--description", "Description", ValueKind::Text);
const Option Setup::UnitPriceOption("--unit-price", "Unit price", ValueKind::Double);
const Option Setup::PurchasePriceOption("--purchase-price", "Purchase price", ValueKind::Double);
const Option Setup::ProductTypeOption("--type", "Product type: Product, Service, Text", ValueKind::Text);
const Option Setup::ProductNumberOption("--number", "Reference number", ValueKind::Text);
const Option Setup::ProductActiveOption("--active", "Active status (true/false)", ValueKind::Boolean);
const Option Setup::ProductInternalIdOption("--internal-id", "Internal identifier", ValueKind::Text);
const Option Setup::WebhookNameOption("--name", "Webhook name", ValueKind::Text);
const Option Setup::UrlOption("--url", "Webhook URL", ValueKind::Text);
// The one option here of kind TextList, as the flag may be repeated. Its help text gives examples
// only, and it has no entry in AllowedValues.
const Option Setup::WebhookTypeOption(
    "--type", "Event type (repeat for multiple): InvoiceCreated, CustomerCreated, ...", ValueKind::TextList);
const Option Setup::SecretKeyOption("--secret-key", "Secret key for HMAC signature", ValueKind::Text);

namespace {

// Copies the names out of the table of output forms, so that the listing for --output needs no
// second list kept by hand.
std::vector<std::string> OutputNames() {
    std::vector<std::string> names;
    for (const Output::OutputForm& form : Output::OutputForms) names.emplace_back(form.name);
    return names;
}

}  // namespace

// The keys are plain addresses because options and arguments are of different types. A lookup must
// therefore use the address of the object in Setup; a copy of an option would find nothing.
const std::vector<Setup::AllowedValuesEntry>& Setup::AllowedValues() {
    // Built on the first call and kept until the program ends, so runs that never ask for the
    // names do not pay for the strings, and the returned reference stays valid.
    static const std::vector<AllowedValuesEntry> values = {
        {&OutputOption, OutputNames()},
        {&CustomerTypeOption, {"Business", "Consumer", "Government"}},
        {&PaymentMethodOption, {"Transfer", "Order", "Check", "Cash", "Card", "Bill", "Usec", "Other"}},
        {&ProductTypeOption, {"Product", "Service", "Text"}},
        {&ExportFormatOption, {"Excel", "EuropeanCsv", "AmericanCsv", "Tsv", "Json", "Markdown"}},
        {&ExportSheetsOption, {"Summary", "Detail", "Analysis", "All"}},
        {&ShellArgument, {"bash", "zsh", "fish", "pwsh"}},
    };
    return values;
}

}  // namespace Korvane::Cli
