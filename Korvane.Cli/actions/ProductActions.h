/*
 * Binds the shared record and input-file steps to the product, product family and receipt rows
 * through template aliases, so no group needs a class body of its own. Products use the record
 * steps throughout, while families and receipts take their create step, and receipts also their
 * update step, from the input-file actions. Families have neither a find nor an update action.
 */
#pragma once

#include "Korvane.Cli/actions/FileBodyActions.h"
#include "Korvane.Cli/actions/GroupAction.h"
#include "Korvane.Cli/actions/RecordActions.h"

// The actions of the product, product family and receipt groups: the record steps and the
// input-file steps with each group's rows.
namespace Korvane::Cli::Actions {

// The extern matters: a namespace-scope const would otherwise be private to each source file. The
// aliases use these objects as template arguments, so every file must name the same object to get
// the same type.
extern const RecordKind ProductRecords, ProductFamilyRecords, ReceiptRecords;
extern const FileBodyKind ProductFamilyBodies, ReceiptBodies;

using ProductListAction = GroupAction<RecordListAction, ProductRecords>;
using ProductGetAction = GroupAction<RecordGetAction, ProductRecords>;
using ProductFindAction = GroupAction<RecordFindAction, ProductRecords>;
using ProductCreateAction = GroupAction<RecordCreateAction, ProductRecords>;
using ProductUpdateAction = GroupAction<RecordUpdateAction, ProductRecords>;
using ProductDeleteAction = GroupAction<RecordDeleteAction, ProductRecords>;

using ProductFamilyListAction = GroupAction<RecordListAction, ProductFamilyRecords>;
using ProductFamilyGetAction = GroupAction<RecordGetAction, ProductFamilyRecords>;
using ProductFamilyCreateAction = GroupAction<FileBodyCreateAction, ProductFamilyBodies>;
using ProductFamilyDeleteAction = GroupAction<RecordDeleteAction, ProductFamilyRecords>;

using ReceiptListAction = GroupAction<RecordListAction, ReceiptRecords>;
using ReceiptGetAction = GroupAction<RecordGetAction, ReceiptRecords>;
using ReceiptFindAction = GroupAction<RecordFindAction, ReceiptRecords>;
using ReceiptCreateAction = GroupAction<FileBodyCreateAction, ReceiptBodies>;
using ReceiptUpdateAction = GroupAction<FileBodyUpdateAction, ReceiptBodies>;
using ReceiptDeleteAction = GroupAction<RecordDeleteAction, ReceiptRecords>;

}  // namespace Korvane::Cli::Actions
