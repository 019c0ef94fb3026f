#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/RecordKind.h"

namespace Korvane::Cli::Actions {

const std::vector<FieldOption> PersonFields = {
    {&Setup::TitleOption, "title"},
    {&Setup::FirstNameOption, "firstName"},
    {&Setup::LastNameOption, "lastName"},
    {&Setup::EmailOption, "email"},
    {&Setup::PhoneOption, "phone"},
    {&Setup::CellPhoneOption, "cellPhone"},
    {&Setup::NumberOption, "number"},
    {&Setup::InternalIdOption, "internalId"},
    {&Setup::InternalNotesOption, "internalNotes"},
    {&Setup::ActiveOption, "active"},
};

namespace {

std::vector<FieldOption> PersonFieldsAnd(std::vector<FieldOption> own) {
    std::vector<FieldOption> fields = PersonFields;
    fields.insert(fields.end(), own.begin(), own.end());
    return fields;
}

}  // namespace

const RecordKind CustomerRecords{
    "customer",
    "/v1/Customers",
    "id|number|companyName|firstName|lastName|email",
    "id|companyName|email|number",
    {{"email", &Setup::FindEmailOption},
     {"number", &Setup::FindNumberOption},
     {"internalId", &Setup::FindInternalIdOption}},
    PersonFieldsAnd(
        {{&Setup::CustomerCompanyNameOption, "companyName"}, {&Setup::CustomerTypeOption, "type"}}),
    "Provide customer data via -f <file> or use field flags (--first-name, --email, --company-name, ...)",
};

const RecordKind SupplierRecords{
    "supplier",
    "/v1/Suppliers",
    "id|number|name|firstName|lastName|email",
    "id|companyName|email|number",
    {{"email", &Setup::FindEmailOption}, {"internalId", &Setup::FindInternalIdOption}},
    PersonFieldsAnd(
        {{&Setup::SupplierNameOption, "name"}, {&Setup::PaymentMethodOption, "defaultPaymentMethod"}}),
    "Provide supplier data via -f <file> or use field flags (--name, --email, ...)",
};

const RecordKind ContactRecords{
    "contact",
    "/v1/Contacts",
    "id|firstName|lastName|email|phone",
    "id|firstName|lastName|email",
    {{"email", &Setup::FindEmailOption}, {"internalId", &Setup::FindInternalIdOption}},
    PersonFieldsAnd({{&Setup::ContactCompanyNameOption, "companyName"},
                     {&Setup::FunctionOption, "function"},
                     {&Setup::ServiceOption, "service"}}),
    "Provide contact data via -f <file> or use field flags (--first-name, --email, ...)",
};

const RecordKind ColleagueRecords{
    "colleague",
    "/v1/Colleagues",
    "id|number|firstName|lastName|email",
    "id|firstName|lastName|email|number",
    {{"email", &Setup::FindEmailOption},
     {"internalId", &Setup::FindInternalIdOption},
     {"number", &Setup::FindNumberOption}},
    PersonFieldsAnd({{&Setup::ColleagueNameOption, "name"},
                     {&Setup::IsPartnerOption, "isPartner"},
                     {&Setup::UserIdOption, "userId"}}),
    "Provide colleague data via -f <file> or use field flags (--name, --email, ...)",
};

}  // namespace Korvane::Cli::Actions
