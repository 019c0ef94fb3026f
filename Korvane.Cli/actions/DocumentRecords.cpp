#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/DocumentActions.h"

namespace Korvane::Cli::Actions {

namespace {

constexpr std::string_view Invoices = "/v1/SaleInvoices", Quotes = "/v1/SaleQuotes",
                           Credits = "/v1/SaleCredits";

// The rows of a document kind's list, get, find and delete.
RecordKind DocumentRecords(std::string_view word, std::string_view path, std::string_view listColumns,
                           std::vector<QueryOption> listFilters = {}) {
    static const std::vector<QueryOption> criteria = {{"number", &Setup::FindNumberOption},
                                                      {"internalId", &Setup::FindInternalIdOption}};
    // Documents have no field options: their create and update send the input file.
    return RecordKind{.word = word,
                      .path = path,
                      .listColumns = listColumns,
                      .findColumns = "id|number|date|totalAmount|status",
                      .criteria = criteria,
                      .fields = {},
                      .missingDataMessage = {},
                      .listFilters = std::move(listFilters)};
}

}  // namespace

const RecordKind InvoiceRecords =
    DocumentRecords("invoice", Invoices, "id|number|date|customerName|taxExcludedAmount",
                    {{"from", &Setup::InvoiceFromOption},
                     {"to", &Setup::InvoiceToOption},
                     {"customerId", &Setup::InvoiceCustomerIdOption},
                     {"status", &Setup::InvoiceStatusOption}});
const RecordKind QuoteRecords =
    DocumentRecords("quote", Quotes, "id|number|date|customerName|taxExcludedAmount");
// "customername" as written: columns match without regard to case, so only the header differs.
const RecordKind CreditRecords =
    DocumentRecords("credit", Credits, "id|number|date|customername|taxExcludedAmount");

const FileBodyKind InvoiceBodies{Invoices, "invoice", "invoice"};
const FileBodyKind QuoteBodies{Quotes, "quote", "quote"};
const FileBodyKind CreditBodies{Credits, "credit", "credit"};

const StateChange InvoiceFinalize{Invoices, "Finalize", "Finalize invoice ", "? This cannot be undone."};
const StateChange CreditFinalize{Credits, "Finalize", "Finalize credit ", "? This cannot be undone."};
const StateChange InvoiceSend{Invoices, "Send", "", ""};
const StateChange QuoteSend{Quotes, "Send", "", ""};
const StateChange CreditSend{Credits, "Send", "", ""};
const StateChange InvoiceMarkPaid{Invoices, "MarkAsPaid", "Mark invoice ", " as paid?"};
const StateChange CreditMarkRefunded{Credits, "MarkAsRefunded", "Mark credit ", " as refunded?"};

const DownloadKind InvoiceDownloads{Invoices, "invoice"};
const DownloadKind QuoteDownloads{Quotes, "quote"};
const DownloadKind CreditDownloads{Credits, "credit"};

}  // namespace Korvane::Cli::Actions
