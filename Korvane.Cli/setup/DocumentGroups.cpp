#include "Korvane.Cli/actions/DocumentActions.h"
#include "Korvane.Cli/setup/Builders.h"

// The sales-document groups: invoice, quote and credit.
namespace Korvane::Cli {

using namespace Actions;
using Builders::AddCommand;
using Builders::AddIdCommand;

void Setup::AddInvoices(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "invoice", "Manage sale invoices");
    AddCommand<InvoiceCreateAction>(group, "create", "Create an invoice");
    AddIdCommand<InvoiceUpdateAction>(group, "update", "Update a draft invoice");
}

void Setup::AddQuotes(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "quote", "Manage sale quotes");
    AddCommand<QuoteCreateAction>(group, "create", "Create a quote");
}

void Setup::AddCredits(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "credit", "Manage sale credit notes");
    AddCommand<CreditCreateAction>(group, "create", "Create a credit");
    AddIdCommand<CreditUpdateAction>(group, "update", "Update a draft credit");
}

}  // namespace Korvane::Cli
