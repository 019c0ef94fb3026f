/*
 * Holds the constant rows that turn the shared record steps into the customer, supplier, contact
 * and colleague commands. Each row names a collection path, default columns, find criteria, body
 * fields and the message shown when no body data is given. The spans inside a row point at the
 * arrays of the unnamed namespace; these have static storage, so the rows stay valid for the whole
 * run. The four field tables open with the same person fields and add the kind's own after them.
 */
#include <algorithm>
#include <array>

#include "Korvane.Cli/actions/RecordKind.h"
#include "Korvane.Cli/options/Options.h"

namespace Korvane::Cli::Actions {

namespace {

// The row order is the order in which body members are set. The option's own kind, not this table,
// decides whether a member becomes a JSON boolean, number or string.
constexpr std::array PersonFieldRows{
    FieldOption{&Setup::TitleOption, "title"},
    FieldOption{&Setup::FirstNameOption, "firstName"},
    FieldOption{&Setup::LastNameOption, "lastName"},
    FieldOption{&Setup::EmailOption, "email"},
    FieldOption{&Setup::PhoneOption, "phone"},
    FieldOption{&Setup::CellPhoneOption, "cellPhone"},
    FieldOption{&Setup::NumberOption, "number"},
    FieldOption{&Setup::InternalIdOption, "internalId"},
    FieldOption{&Setup::InternalNotesOption, "internalNotes"},
    FieldOption{&Setup::ActiveOption, "active"},
};

// The person fields followed by a kind's own, joined when the program is compiled.
template <std::size_t OwnCount>
constexpr std::array<FieldOption, PersonFieldRows.size() + OwnCount> PersonFieldsAnd(
    const std::array<FieldOption, OwnCount>& own) {
    // Every row starts with a null option, so the copies below must fill the whole array: the body
    // steps dereference each row's option without a test.
    std::array<FieldOption, PersonFieldRows.size() + OwnCount> fields{};
    // The inner copy runs first and returns the place after the last person row, where the outer
    // copy goes on. With ten person rows and two own rows, the own ones land at indexes 10 and 11.
    std::copy(own.begin(), own.end(),
              std::copy(PersonFieldRows.begin(), PersonFieldRows.end(), fields.begin()));
    return fields;
}

// The row order is the order of the pairs in the find query; colleagues use the same three keys in
// another order.
constexpr std::array CustomerCriteria{QueryOption{"email", &Setup::FindEmailOption},
                                      QueryOption{"number", &Setup::FindNumberOption},
                                      QueryOption{"internalId", &Setup::FindInternalIdOption}};
// Shared by two kinds, so a criterion added here appears in the find of both suppliers and
// contacts.
constexpr std::array SupplierAndContactCriteria{QueryOption{"email", &Setup::FindEmailOption},
                                                QueryOption{"internalId", &Setup::FindInternalIdOption}};
constexpr std::array ColleagueCriteria{QueryOption{"email", &Setup::FindEmailOption},
                                       QueryOption{"internalId", &Setup::FindInternalIdOption},
                                       QueryOption{"number", &Setup::FindNumberOption}};

constexpr auto CustomerFields = PersonFieldsAnd(std::array{
    FieldOption{&Setup::CustomerCompanyNameOption, "companyName"},
    FieldOption{&Setup::CustomerTypeOption, "type"},
});
constexpr auto SupplierFields = PersonFieldsAnd(std::array{
    FieldOption{&Setup::SupplierNameOption, "name"},
    FieldOption{&Setup::PaymentMethodOption, "defaultPaymentMethod"},
});
// Contacts set companyName from an option of their own, separate from the customer one that fills
// the same member.
constexpr auto ContactFields = PersonFieldsAnd(std::array{
    FieldOption{&Setup::ContactCompanyNameOption, "companyName"},
    FieldOption{&Setup::FunctionOption, "function"},
    FieldOption{&Setup::ServiceOption, "service"},
});
constexpr auto ColleagueFields = PersonFieldsAnd(std::array{
    FieldOption{&Setup::ColleagueNameOption, "name"},
    FieldOption{&Setup::IsPartnerOption, "isPartner"},
    FieldOption{&Setup::UserIdOption, "userId"},
});

}  // namespace

// The extern declaration in RecordKind.h gives this constant external linkage; constinit makes the
// compiler refuse an initializer that would have to run at start.
constinit const std::span<const FieldOption> PersonFields = PersonFieldRows;

// The values are positional and must follow the member order of RecordKind. The list filters are
// left out here, so they default to an empty span.
constinit const RecordKind CustomerRecords{
    "customer",
    "/v1/Customers",
    "id|number|companyName|firstName|lastName|email",
    "id|companyName|email|number",
    CustomerCriteria,
    CustomerFields,
    "Provide customer data via -f <file> or use field flags (--first-name, --email, --company-name, ...)",
};

constinit const RecordKind SupplierRecords{
    "supplier",
    "/v1/Suppliers",
    "id|number|name|firstName|lastName|email",
    "id|companyName|email|number",
    SupplierAndContactCriteria,
    SupplierFields,
    "Provide supplier data via -f <file> or use field flags (--name, --email, ...)",
};

constinit const RecordKind ContactRecords{
    "contact",
    "/v1/Contacts",
    "id|firstName|lastName|email|phone",
    "id|firstName|lastName|email",
    SupplierAndContactCriteria,
    ContactFields,
    "Provide contact data via -f <file> or use field flags (--first-name, --email, ...)",
};

constinit const RecordKind ColleagueRecords{
    "colleague",
    "/v1/Colleagues",
    "id|number|firstName|lastName|email",
    "id|firstName|lastName|email|number",
    ColleagueCriteria,
    ColleagueFields,
    "Provide colleague data via -f <file> or use field flags (--name, --email, ...)",
};

}  // namespace Korvane::Cli::Actions
