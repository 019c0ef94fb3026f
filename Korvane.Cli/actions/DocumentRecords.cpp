#include "Korvane.Cli/actions/DocumentActions.h"

namespace Korvane::Cli::Actions {

const FileBodyKind InvoiceBodies{"/v1/SaleInvoices", "invoice", "invoice"};
const FileBodyKind QuoteBodies{"/v1/SaleQuotes", "quote", "quote"};
const FileBodyKind CreditBodies{"/v1/SaleCredits", "credit", "credit"};

}  // namespace Korvane::Cli::Actions
