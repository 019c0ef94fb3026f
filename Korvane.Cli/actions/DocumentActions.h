#pragma once

#include "Korvane.Cli/actions/FileBodyActions.h"
#include "Korvane.Cli/actions/GroupAction.h"

// The actions of the sales-document groups (invoice, quote, credit): the shared steps with
// each document kind's rows.
namespace Korvane::Cli::Actions {

extern const FileBodyKind InvoiceBodies, QuoteBodies, CreditBodies;

using InvoiceCreateAction = GroupAction<FileBodyCreateAction, InvoiceBodies>;
using InvoiceUpdateAction = GroupAction<FileBodyUpdateAction, InvoiceBodies>;
using QuoteCreateAction = GroupAction<FileBodyCreateAction, QuoteBodies>;
using CreditCreateAction = GroupAction<FileBodyCreateAction, CreditBodies>;
using CreditUpdateAction = GroupAction<FileBodyUpdateAction, CreditBodies>;

}  // namespace Korvane::Cli::Actions
