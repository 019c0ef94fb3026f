#include "Korvane.Cli/actions/ExportAction.h"

#include <array>

#include "Korvane.Cli/actions/QueryOption.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/platform/Base64.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"

namespace Korvane::Cli::Actions {

using Http::KorvaneHttpClient;

namespace {

constexpr std::array ExportKindRows{
    ExportKind{"invoices", "Export invoices", "/v1/Exports/SalesInvoices",
               DateFilter | SearchFilter | CustomerFilter},
    ExportKind{"quotes", "Export quotes", "/v1/Exports/SalesQuotes",
               DateFilter | SearchFilter | CustomerFilter},
    ExportKind{"credits", "Export credits", "/v1/Exports/SalesCredits",
               DateFilter | SearchFilter | CustomerFilter},
    ExportKind{"products", "Export products", "/v1/Exports/Products", SearchFilter},
    ExportKind{"customers", "Export customers", "/v1/Exports/Customers", SearchFilter},
    ExportKind{"suppliers", "Export suppliers", "/v1/Exports/Suppliers", SearchFilter},
    ExportKind{"receipts-book", "Export receipts book", "/v1/Exports/ReceiptsBook", DateFilter},
    ExportKind{"expenses-book", "Export expenses book", "/v1/Exports/ExpensesBook", DateFilter},
    ExportKind{"bank-transactions", "Export bank transactions", "/v1/Exports/BankTransactions",
               DateFilter | BankAccountSegment},
    ExportKind{"expense-charges", "Export expense charges", "/v1/Exports/ExpenseCharges",
               DateFilter | SearchFilter | SupplierFilter},
    ExportKind{"expense-reports", "Export expense reports", "/v1/Exports/ExpenseReports",
               DateFilter | ColleagueFilter},
    ExportKind{"settlements", "Export settlements", "/v1/Exports/Settlements", DateFilter},
    ExportKind{"commitments", "Export commitments", "/v1/Exports/Commitments", DateFilter},
};

}  // namespace

constinit const std::span<const ExportKind> ExportKinds = ExportKindRows;

bool ExportAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    // An option the sub-command does not carry reads as none; only an absent one takes the default.
    From = parseResult.GetText(Setup::ExportFromOption);
    To = parseResult.GetText(Setup::ExportToOption);
    Format = parseResult.GetText(Setup::ExportFormatOption).value_or("AmericanCsv");
    Sheets = parseResult.GetText(Setup::ExportSheetsOption).value_or("Summary");
    SearchTerm = parseResult.GetText(Setup::ExportSearchTermOption);
    CustomerId = parseResult.GetInteger(Setup::ExportCustomerIdOption);
    SupplierId = parseResult.GetInteger(Setup::ExportSupplierIdOption);
    ColleagueId = parseResult.GetInteger(Setup::ExportColleagueIdOption);
    BankAccountId = parseResult.GetInteger(Setup::ExportIdOption);
    OutPath = parseResult.GetText(Setup::ExportOutOption);
    return true;
}

std::string ExportAction::BuildPath() const {
    std::string path(kind_.path);
    // Without an id the path still ends with the slash; the service answers for that.
    if (kind_.filters & BankAccountSegment) path.append("/").append(IntegerText(BankAccountId).value_or(""));
    // A filter the type lacks has no option on its command, so it reads as none and is left out.
    path += KorvaneHttpClient::BuildQuery({
        {"from", From},
        {"to", To},
        {"customerId", IntegerText(CustomerId)},
        {"supplierId", IntegerText(SupplierId)},
        {"colleagueId", IntegerText(ColleagueId)},
        {"searchTerm", SearchTerm},
        {"sheets", Sheets},
        {"format", Format},
    });
    return path;
}

int ExportAction::ExecuteAsync() {
    return WriteOutputAsync(Client().GetAsync(BuildPath()));
}

int ExportAction::WriteOutputAsync(const std::string& text) const {
    std::string_view candidate = text;
    while (!candidate.empty() && candidate.front() == '"') candidate.remove_prefix(1);
    while (!candidate.empty() && candidate.back() == '"') candidate.remove_suffix(1);
    const std::optional<std::string> bytes = Platform::DecodeBase64(candidate);

    if (!OutPath) {
        // The file's bytes unchanged for a pipe or a file; a terminal is never handed its controls.
        Platform::OutputStream& out = Platform::Console::Out();
        out.Write(Platform::Console::OutputText(bytes ? *bytes : text));
        if (!bytes) out.WriteLine();
        return 0;
    }
    // A failed write leaves any earlier file as it was, and fails the command.
    Platform::SafeFileWriter::Write(*OutPath, bytes ? *bytes : text, CancellationToken);
    if (!Quiet) Platform::Console::Out().WriteLine(Platform::Console::OutputText("Saved to " + *OutPath));
    return 0;
}

}  // namespace Korvane::Cli::Actions
