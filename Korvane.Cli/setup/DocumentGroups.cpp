/*
 * Builds the command trees of three sales-document groups. Each method puts a group under the
 * root, then attaches its sub-commands one call at a time through the shared builders, which also
 * bind the factory that makes each action. The record table passed to "list" and "find" supplies
 * their filters and criteria, so those options change in the table and not here. Nothing runs an
 * action at this point: the factories are only stored until a command line has been parsed.
 */
#include "Korvane.Cli/actions/DocumentActions.h"
#include "Korvane.Cli/setup/Builders.h"

// The sales-document groups: invoice, quote and credit, their sub-commands in help order.
namespace Korvane::Cli {

using namespace Actions;
using Builders::AddCommand;
using Builders::AddFindCommand;
using Builders::AddIdCommand;
using Builders::AddListCommand;

namespace {

// Written out instead of using AddIdCommand because the action's constructor takes two values, the
// id and the output path, while that builder passes on just one.
template <typename Download>
void AddDownload(CommandLine::Command& group, const char* description) {
    CommandLine::Command& download = group.Add("download", description);
    // The reference stays good after this function returns, since NewIdArgument keeps its
    // arguments in a static container. The factory below depends on that.
    const CommandLine::Argument& id = Builders::NewIdArgument("");
    download.Add(id);
    // Its own -f/--file (the output path) takes both names from the global input-file option.
    download.Add(Setup::DownloadFileOption);
    Setup::Bind(download, [&id](const CommandLine::ParseResult& result) {
        // The id is dereferenced without a check because the argument is declared with arity
        // ExactlyOne. The path is handed over undereferenced, so it is up to the action to deal
        // with an option that was not given.
        return std::unique_ptr<ActionBase>(
            new Download(*result.GetInteger(id), result.GetText(Setup::DownloadFileOption)));
    });
}

}  // namespace

void Setup::AddInvoices(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "invoice", "Manage sale invoices");
    AddListCommand<InvoiceListAction>(group, "List sale invoices", InvoiceRecords);
    AddIdCommand<InvoiceGetAction>(group, "get", "Get an invoice by ID");
    AddFindCommand<InvoiceFindAction>(group, "Find an invoice", InvoiceRecords);
    AddCommand<InvoiceCreateAction>(group, "create", "Create an invoice");
    // No id description is passed here, so the argument gets the builder's empty default.
    AddIdCommand<InvoiceUpdateAction>(group, "update", "Update a draft invoice");
    AddIdCommand<InvoiceDeleteAction>(group, "delete", "Delete a draft invoice");
    AddIdCommand<InvoiceFinalizeAction>(group, "finalize", "Finalize (issue) an invoice");
    AddIdCommand<InvoiceSendAction>(group, "send", "Send an invoice by email");
    AddIdCommand<InvoiceMarkPaidAction>(group, "mark-paid", "Mark an invoice as paid");
    AddDownload<InvoiceDownloadAction>(group, "Download invoice PDF");
}

// Quotes have neither "update" nor "finalize".
void Setup::AddQuotes(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "quote", "Manage sale quotes");
    AddListCommand<QuoteListAction>(group, "List sale quotes", QuoteRecords);
    AddIdCommand<QuoteGetAction>(group, "get", "Get a quote by ID");
    AddFindCommand<QuoteFindAction>(group, "Find a quote", QuoteRecords);
    AddCommand<QuoteCreateAction>(group, "create", "Create a quote");
    AddIdCommand<QuoteDeleteAction>(group, "delete", "Delete a quote");
    AddIdCommand<QuoteSendAction>(group, "send", "Send a quote by email");
    AddDownload<QuoteDownloadAction>(group, "Download quote PDF");
}

void Setup::AddCredits(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "credit", "Manage sale credit notes");
    AddListCommand<CreditListAction>(group, "List sale credits", CreditRecords);
    AddIdCommand<CreditGetAction>(group, "get", "Get a credit by ID");
    AddFindCommand<CreditFindAction>(group, "Find a credit", CreditRecords);
    AddCommand<CreditCreateAction>(group, "create", "Create a credit");
    AddIdCommand<CreditUpdateAction>(group, "update", "Update a draft credit");
    AddIdCommand<CreditDeleteAction>(group, "delete", "Delete a credit");
    AddIdCommand<CreditFinalizeAction>(group, "finalize", "Finalize a credit");
    AddIdCommand<CreditSendAction>(group, "send", "Send a credit by email");
    // Takes the place that "mark-paid" has among the invoice commands.
    AddIdCommand<CreditMarkRefundedAction>(group, "mark-refunded", "Mark a credit as refunded");
    AddDownload<CreditDownloadAction>(group, "Download credit PDF");
}

}  // namespace Korvane::Cli
