/*
 * Names the command classes for invoices, quotes and credits by pairing a shared action class with
 * a constant row that tells it which path, words and columns to use. The behaviour lives in the
 * shared classes and the differences between documents in the rows, so a command here is one alias
 * and no new code. The sets differ: quotes have no update or finalize command, and marking as paid
 * or refunded belongs to invoices and credits respectively.
 */
#pragma once

#include "Korvane.Cli/actions/DocumentStepActions.h"
#include "Korvane.Cli/actions/FileBodyActions.h"
#include "Korvane.Cli/actions/GroupAction.h"
#include "Korvane.Cli/actions/RecordActions.h"

// The actions of the sales-document groups (invoice, quote, credit): the shared steps with
// each document kind's rows.
namespace Korvane::Cli::Actions {

// The extern matters: a plain const at namespace scope is private to each source file and would
// need its value here. The source file that defines these rows must include this header, or its
// definitions would stay private to it and the link would fail.
extern const RecordKind InvoiceRecords, QuoteRecords, CreditRecords;
extern const FileBodyKind InvoiceBodies, QuoteBodies, CreditBodies;
// One row for each document and step that exists; quotes have only the send step.
extern const StateChange InvoiceFinalize, CreditFinalize, InvoiceSend, QuoteSend, CreditSend, InvoiceMarkPaid,
    CreditMarkRefunded;
// StateChangeAction and DownloadAction keep a reference to their row, so a row must outlive the
// action, as these namespace-scope objects do.
extern const DownloadKind InvoiceDownloads, QuoteDownloads, CreditDownloads;

using InvoiceListAction = GroupAction<RecordListAction, InvoiceRecords>;
using InvoiceGetAction = GroupAction<RecordGetAction, InvoiceRecords>;
using InvoiceFindAction = GroupAction<RecordFindAction, InvoiceRecords>;
using InvoiceCreateAction = GroupAction<FileBodyCreateAction, InvoiceBodies>;
using InvoiceUpdateAction = GroupAction<FileBodyUpdateAction, InvoiceBodies>;
using InvoiceDeleteAction = GroupAction<RecordDeleteAction, InvoiceRecords>;
using InvoiceFinalizeAction = GroupAction<StateChangeAction, InvoiceFinalize>;
using InvoiceSendAction = GroupAction<StateChangeAction, InvoiceSend>;
using InvoiceMarkPaidAction = GroupAction<StateChangeAction, InvoiceMarkPaid>;
using InvoiceDownloadAction = GroupAction<DownloadAction, InvoiceDownloads>;

using QuoteListAction = GroupAction<RecordListAction, QuoteRecords>;
using QuoteGetAction = GroupAction<RecordGetAction, QuoteRecords>;
using QuoteFindAction = GroupAction<RecordFindAction, QuoteRecords>;
using QuoteCreateAction = GroupAction<FileBodyCreateAction, QuoteBodies>;
using QuoteDeleteAction = GroupAction<RecordDeleteAction, QuoteRecords>;
using QuoteSendAction = GroupAction<StateChangeAction, QuoteSend>;
using QuoteDownloadAction = GroupAction<DownloadAction, QuoteDownloads>;

using CreditListAction = GroupAction<RecordListAction, CreditRecords>;
using CreditGetAction = GroupAction<RecordGetAction, CreditRecords>;
using CreditFindAction = GroupAction<RecordFindAction, CreditRecords>;
using CreditCreateAction = GroupAction<FileBodyCreateAction, CreditBodies>;
using CreditUpdateAction = GroupAction<FileBodyUpdateAction, CreditBodies>;
using CreditDeleteAction = GroupAction<RecordDeleteAction, CreditRecords>;
using CreditFinalizeAction = GroupAction<StateChangeAction, CreditFinalize>;
using CreditSendAction = GroupAction<StateChangeAction, CreditSend>;
using CreditMarkRefundedAction = GroupAction<StateChangeAction, CreditMarkRefunded>;
using CreditDownloadAction = GroupAction<DownloadAction, CreditDownloads>;

}  // namespace Korvane::Cli::Actions
