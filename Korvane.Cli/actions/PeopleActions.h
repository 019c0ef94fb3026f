#pragma once

#include "Korvane.Cli/actions/RecordActions.h"

// The actions of the customer, supplier, contact and colleague groups: each is the shared
// record step with its group's rows.
namespace Korvane::Cli::Actions {

class CustomerListAction : public RecordListAction {
  public:
    CustomerListAction() : RecordListAction(CustomerRecords) {}
};
class CustomerGetAction : public RecordGetAction {
  public:
    explicit CustomerGetAction(std::int32_t id) : RecordGetAction(CustomerRecords, id) {}
};
class CustomerFindAction : public RecordFindAction {
  public:
    CustomerFindAction() : RecordFindAction(CustomerRecords) {}
};
class CustomerCreateAction : public RecordCreateAction {
  public:
    CustomerCreateAction() : RecordCreateAction(CustomerRecords) {}
};
class CustomerUpdateAction : public RecordUpdateAction {
  public:
    explicit CustomerUpdateAction(std::int32_t id) : RecordUpdateAction(CustomerRecords, id) {}
};
class CustomerDeleteAction : public RecordDeleteAction {
  public:
    explicit CustomerDeleteAction(std::int32_t id) : RecordDeleteAction(CustomerRecords, id) {}
};

class SupplierListAction : public RecordListAction {
  public:
    SupplierListAction() : RecordListAction(SupplierRecords) {}
};
class SupplierGetAction : public RecordGetAction {
  public:
    explicit SupplierGetAction(std::int32_t id) : RecordGetAction(SupplierRecords, id) {}
};
class SupplierFindAction : public RecordFindAction {
  public:
    SupplierFindAction() : RecordFindAction(SupplierRecords) {}
};
class SupplierCreateAction : public RecordCreateAction {
  public:
    SupplierCreateAction() : RecordCreateAction(SupplierRecords) {}
};
class SupplierUpdateAction : public RecordUpdateAction {
  public:
    explicit SupplierUpdateAction(std::int32_t id) : RecordUpdateAction(SupplierRecords, id) {}
};
class SupplierDeleteAction : public RecordDeleteAction {
  public:
    explicit SupplierDeleteAction(std::int32_t id) : RecordDeleteAction(SupplierRecords, id) {}
};

class ContactListAction : public RecordListAction {
  public:
    ContactListAction() : RecordListAction(ContactRecords) {}
};
class ContactGetAction : public RecordGetAction {
  public:
    explicit ContactGetAction(std::int32_t id) : RecordGetAction(ContactRecords, id) {}
};
class ContactFindAction : public RecordFindAction {
  public:
    ContactFindAction() : RecordFindAction(ContactRecords) {}
};
class ContactCreateAction : public RecordCreateAction {
  public:
    ContactCreateAction() : RecordCreateAction(ContactRecords) {}
};
class ContactUpdateAction : public RecordUpdateAction {
  public:
    explicit ContactUpdateAction(std::int32_t id) : RecordUpdateAction(ContactRecords, id) {}
};
class ContactDeleteAction : public RecordDeleteAction {
  public:
    explicit ContactDeleteAction(std::int32_t id) : RecordDeleteAction(ContactRecords, id) {}
};

class ColleagueListAction : public RecordListAction {
  public:
    ColleagueListAction() : RecordListAction(ColleagueRecords) {}
};
class ColleagueGetAction : public RecordGetAction {
  public:
    explicit ColleagueGetAction(std::int32_t id) : RecordGetAction(ColleagueRecords, id) {}
};
class ColleagueFindAction : public RecordFindAction {
  public:
    ColleagueFindAction() : RecordFindAction(ColleagueRecords) {}
};
class ColleagueCreateAction : public RecordCreateAction {
  public:
    ColleagueCreateAction() : RecordCreateAction(ColleagueRecords) {}
};
class ColleagueUpdateAction : public RecordUpdateAction {
  public:
    explicit ColleagueUpdateAction(std::int32_t id) : RecordUpdateAction(ColleagueRecords, id) {}
};
class ColleagueDeleteAction : public RecordDeleteAction {
  public:
    explicit ColleagueDeleteAction(std::int32_t id) : RecordDeleteAction(ColleagueRecords, id) {}
};

}  // namespace Korvane::Cli::Actions
