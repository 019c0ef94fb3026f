#include <array>

#include "Korvane.Cli/actions/DocumentActions.h"
#include "Korvane.Cli/options/Options.h"

namespace Korvane::Cli::Actions {

namespace {

// Collection paths without a trailing slash, because the actions append "/" and the id themselves.
constexpr std::string_view Invoices = "/v1/SaleInvoices", Quotes = "/v1/SaleQuotes",
                           Credits = "/v1/SaleCredits";

// Shared by the find of all three documents.
constexpr std::array DocumentCriteria{QueryOption{"number", &Setup::FindNumberOption},
                                      QueryOption{"internalId", &Setup::FindInternalIdOption}};
// The rows refer to this array through a span and do not copy it, so it must keep static storage.
constexpr std::array InvoiceListFilters{QueryOption{"from", &Setup::InvoiceFromOption},
                                        QueryOption{"to", &Setup::InvoiceToOption},
                                        QueryOption{"customerId", &Setup::InvoiceCustomerIdOption},
                                        QueryOption{"status", &Setup::InvoiceStatusOption}};

// The rows of a document kind's list, get, find and delete.
constexpr RecordKind DocumentRecords(std::string_view word, std::string_view path,
                                     std::string_view listColumns,
                                     std::span<const QueryOption> listFilters = {}) {
    // Documents have no field options: their create and update send the input file.
    return RecordKind{.word = word,
                      .path = path,
                      .listColumns = listColumns,
                      .findColumns = "id|number|date|totalAmount|status",
                      .criteria = DocumentCriteria,
                      .fields = {},
                      .missingDataMessage = {},
                      .listFilters = listFilters};
}

}  // namespace

constinit const RecordKind InvoiceRecords =
    DocumentRecords("invoice", Invoices, "id|number|date|customerName|taxExcludedAmount", InvoiceListFilters);
// No filters are passed, so the list filters are an empty span; the credit row does the same.
constinit const RecordKind QuoteRecords =
    DocumentRecords("quote", Quotes, "id|number|date|customerName|taxExcludedAmount");
// "customername" as written: columns match without regard to case, so only the header differs.
constinit const RecordKind CreditRecords =
    DocumentRecords("credit", Credits, "id|number|date|customername|taxExcludedAmount");

// The second text is the noun of the missing-input error and the third the entity in its schema
// hint: "Provide invoice JSON via -f. Run 'korvane schema invoice create' for the shape."
const FileBodyKind InvoiceBodies{Invoices, "invoice", "invoice"};
const FileBodyKind QuoteBodies{Quotes, "quote", "quote"};
const FileBodyKind CreditBodies{Credits, "credit", "credit"};

// The id goes between the two texts, so their spaces count: id 42 asks "Finalize invoice 42? This
// cannot be undone."
const StateChange InvoiceFinalize{Invoices, "Finalize", "Finalize invoice ", "? This cannot be undone."};
const StateChange CreditFinalize{Credits, "Finalize", "Finalize credit ", "? This cannot be undone."};
// An empty question start makes the action post at once, without asking.
const StateChange InvoiceSend{Invoices, "Send", "", ""};
const StateChange QuoteSend{Quotes, "Send", "", ""};
const StateChange CreditSend{Credits, "Send", "", ""};
// For id 42 this asks "Mark invoice 42 as paid?".
const StateChange InvoiceMarkPaid{Invoices, "MarkAsPaid", "Mark invoice ", " as paid?"};
const StateChange CreditMarkRefunded{Credits, "MarkAsRefunded", "Mark credit ", " as refunded?"};

// The word begins the default file name, as in invoice-42.pdf.
const DownloadKind InvoiceDownloads{Invoices, "invoice"};
const DownloadKind QuoteDownloads{Quotes, "quote"};
const DownloadKind CreditDownloads{Credits, "credit"};

}  // namespace Korvane::Cli::Actions
