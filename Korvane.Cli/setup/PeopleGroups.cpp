/*
 * Builds four groups of the same shape from one template. Each public method pairs a record table,
 * given as a template argument, with a PeopleGroup holding the help texts. The table selects the
 * action types at compile time and supplies the filters, criteria and extra fields, while the
 * texts are read as the tree is built. A sub-command added to the template therefore appears in
 * all four groups.
 */
#include "Korvane.Cli/actions/PeopleActions.h"
#include "Korvane.Cli/setup/Builders.h"

// The people groups: customer, supplier, contact and colleague.
namespace Korvane::Cli {

namespace {

// The words of one people group; its rows (find criteria and fields) are its RecordKind.
struct PeopleGroup {
    // The constants below fill these members by position, and all are strings, so a swapped pair
    // still compiles and just shows the wrong help. A new member needs a value at the same place
    // in each constant.
    const char* name;
    const char* description;
    const char* listDescription;
    const char* getDescription;
    const char* findDescription;
    const char* createDescription;
    const char* updateDescription;
    const char* deleteDescription;
    const char* idDescription;
};

// The group's actions are the record steps bound to its rows: GroupAction<RecordListAction,
// CustomerRecords> is CustomerListAction, and so on (PeopleActions.h names them all).
template <const Actions::RecordKind& Records>
void AddPeopleGroup(CommandLine::RootCommand& root, const PeopleGroup& group) {
    using namespace Actions;
    // Create and update share this, so both accept the same fields.
    const auto addFieldOptions = [](CommandLine::Command& command) {
        Setup::AddPersonOptions(command);
        // Starts after the shared person fields, which AddPersonOptions covers, so the table must
        // list those first. With 10 shared fields and 12 in the table, for example, only indexes
        // 10 and 11 are added here; with equal sizes the loop adds nothing.
        for (std::size_t i = PersonFields.size(); i < Records.fields.size(); ++i)
            command.Add(*Records.fields[i].option);
    };

    CommandLine::Command& command = Builders::AddGroup(root, group.name, group.description);
    Builders::AddListCommand<GroupAction<RecordListAction, Records>>(command, group.listDescription, Records);
    Builders::AddIdCommand<GroupAction<RecordGetAction, Records>>(command, "get", group.getDescription,
                                                                  group.idDescription);
    Builders::AddFindCommand<GroupAction<RecordFindAction, Records>>(command, group.findDescription, Records);
    // The builder returns the sub-command it made, which goes straight on to receive the field
    // options.
    addFieldOptions(Builders::AddCommand<GroupAction<RecordCreateAction, Records>>(command, "create",
                                                                                   group.createDescription));
    addFieldOptions(Builders::AddIdCommand<GroupAction<RecordUpdateAction, Records>>(
        command, "update", group.updateDescription, group.idDescription));
    Builders::AddIdCommand<GroupAction<RecordDeleteAction, Records>>(
        command, "delete", group.deleteDescription, group.idDescription);
}

// The one group here whose id argument has a description; the others pass an empty string.
const PeopleGroup Customers{
    "customer",
    "Manage customers",
    "List customers",
    "Get a customer by ID",
    "Find a customer by email, number or internalId",
    "Create a customer",
    "Update a customer",
    "Delete a customer",
    "Customer numeric ID",
};
const PeopleGroup Suppliers{
    "supplier",
    "Manage suppliers",
    "List suppliers",
    "Get a supplier by ID",
    "Find a supplier",
    "Create a supplier",
    "Update a supplier",
    "Delete a supplier",
    "",
};
const PeopleGroup Contacts{
    "contact",          "Manage contacts",  "List contacts",
    "Get a contact",    "Find a contact",   "Create a contact",
    "Update a contact", "Delete a contact", "",
};
const PeopleGroup Colleagues{
    "colleague",          "Manage colleagues",  "List colleagues",
    "Get a colleague",    "Find a colleague",   "Create a colleague",
    "Update a colleague", "Delete a colleague", "",
};

}  // namespace

void Setup::AddCustomers(CommandLine::RootCommand& root) {
    AddPeopleGroup<Actions::CustomerRecords>(root, Customers);
}
void Setup::AddSuppliers(CommandLine::RootCommand& root) {
    AddPeopleGroup<Actions::SupplierRecords>(root, Suppliers);
}
void Setup::AddContacts(CommandLine::RootCommand& root) {
    AddPeopleGroup<Actions::ContactRecords>(root, Contacts);
}
void Setup::AddColleagues(CommandLine::RootCommand& root) {
    AddPeopleGroup<Actions::ColleagueRecords>(root, Colleagues);
}

}  // namespace Korvane::Cli
