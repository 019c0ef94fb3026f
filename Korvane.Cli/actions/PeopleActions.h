#pragma once

#include "Korvane.Cli/actions/GroupAction.h"
#include "Korvane.Cli/actions/RecordActions.h"

// The actions of the customer, supplier, contact and colleague groups: the record steps
// with each group's rows.
namespace Korvane::Cli::Actions {

using CustomerListAction = GroupAction<RecordListAction, CustomerRecords>;
using CustomerGetAction = GroupAction<RecordGetAction, CustomerRecords>;
using CustomerFindAction = GroupAction<RecordFindAction, CustomerRecords>;
using CustomerCreateAction = GroupAction<RecordCreateAction, CustomerRecords>;
using CustomerUpdateAction = GroupAction<RecordUpdateAction, CustomerRecords>;
using CustomerDeleteAction = GroupAction<RecordDeleteAction, CustomerRecords>;

using SupplierListAction = GroupAction<RecordListAction, SupplierRecords>;
using SupplierGetAction = GroupAction<RecordGetAction, SupplierRecords>;
using SupplierFindAction = GroupAction<RecordFindAction, SupplierRecords>;
using SupplierCreateAction = GroupAction<RecordCreateAction, SupplierRecords>;
using SupplierUpdateAction = GroupAction<RecordUpdateAction, SupplierRecords>;
using SupplierDeleteAction = GroupAction<RecordDeleteAction, SupplierRecords>;

using ContactListAction = GroupAction<RecordListAction, ContactRecords>;
using ContactGetAction = GroupAction<RecordGetAction, ContactRecords>;
using ContactFindAction = GroupAction<RecordFindAction, ContactRecords>;
using ContactCreateAction = GroupAction<RecordCreateAction, ContactRecords>;
using ContactUpdateAction = GroupAction<RecordUpdateAction, ContactRecords>;
using ContactDeleteAction = GroupAction<RecordDeleteAction, ContactRecords>;

using ColleagueListAction = GroupAction<RecordListAction, ColleagueRecords>;
using ColleagueGetAction = GroupAction<RecordGetAction, ColleagueRecords>;
using ColleagueFindAction = GroupAction<RecordFindAction, ColleagueRecords>;
using ColleagueCreateAction = GroupAction<RecordCreateAction, ColleagueRecords>;
using ColleagueUpdateAction = GroupAction<RecordUpdateAction, ColleagueRecords>;
using ColleagueDeleteAction = GroupAction<RecordDeleteAction, ColleagueRecords>;

}  // namespace Korvane::Cli::Actions
