/*
 * Builds the customer, supplier, contact and colleague groups, which share one shape: list, get,
 * find, create, update and delete. Each builder fills a PeopleGroup with its texts and record rows
 * and names six action classes; the template AddPeopleGroup turns these into commands and hands
 * the finished group to the root. The options of find, create and update come from the record
 * rows, so a new field or criterion is added there and not here.
 */
#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/PeopleActions.h"

namespace Korvane::Cli {

using CommandLine::Arity;
using CommandLine::ValueKind;

namespace {

// One people group: its words and its record rows (find criteria and fields).
struct PeopleGroup {
    // The groups are filled by position, and these nine members share one type, so two swapped
    // texts compile without complaint and show up only in the help.
    const char* name;
    const char* description;
    const char* listDescription;
    const char* getDescription;
    const char* findDescription;
    const char* createDescription;
    const char* updateDescription;
    const char* deleteDescription;
    const char* idDescription;
    // Read only while the group is being built; the options its rows point to are what the
    // commands keep using.
    const Actions::RecordKind& records;
};

// Each set of six action types makes its own instantiation, with its own three static id
// arguments. They are initialised on the first call, so a second call with the same types would
// keep the first call's id description.
template <typename List, typename Get, typename Find, typename Create, typename Update, typename Delete>
void AddPeopleGroup(CommandLine::RootCommand& root, const PeopleGroup& group) {
    // Each command that addresses a record owns its id argument.
    static const CommandLine::Argument getId("id", group.idDescription, ValueKind::Integer,
                                             Arity::ExactlyOne);
    // Static because the factories below refer to the id arguments and run long after this
    // function has returned; a plain local would be gone by then.
    static const CommandLine::Argument updateId("id", group.idDescription, ValueKind::Integer,
                                                Arity::ExactlyOne);
    static const CommandLine::Argument deleteId("id", group.idDescription, ValueKind::Integer,
                                                Arity::ExactlyOne);
    // Makes a factory that reads the record's number at run time. For `customer get 42` it finds
    // 42 through getId and calls make(42). The argument is captured by reference and so must
    // outlive the command, while make is copied.
    const auto idFactory = [](const CommandLine::Argument& id, auto make) {
        return Setup::ParseResultFactory([&id, make](const CommandLine::ParseResult& result) {
            // Dereferenced without a check, which relies on the arity ExactlyOne of the id
            // arguments.
            return std::unique_ptr<Actions::ActionBase>(make(*result.GetInteger(id)));
        });
    };

    const auto addFieldOptions = [&group](CommandLine::Command& command) {
        Setup::AddPersonOptions(command);
        // Relies on a group's rows starting with the person fields, which have just been added,
        // and picks up the rest. If there were 10 person fields and 12 rows, rows 10 and 11 would
        // be added here. A group's own field placed among the first rows would be skipped.
        for (std::size_t i = Actions::PersonFields.size(); i < group.records.fields.size(); ++i)
            command.Add(*group.records.fields[i].option);
    };

    auto command = std::make_unique<CommandLine::Command>(group.name, group.description);

    auto list = std::make_unique<CommandLine::Command>("list", group.listDescription);
    Setup::AddListOptions(*list);
    Setup::Bind(*list, [] { return std::unique_ptr<Actions::ActionBase>(new List()); });

    auto get = std::make_unique<CommandLine::Command>("get", group.getDescription);
    get->Add(getId);
    Setup::Bind(*get, idFactory(getId, [](std::int32_t id) { return new Get(id); }));

    auto find = std::make_unique<CommandLine::Command>("find", group.findDescription);
    for (const Actions::FindCriterion& criterion : group.records.criteria) find->Add(*criterion.option);
    Setup::Bind(*find, [] { return std::unique_ptr<Actions::ActionBase>(new Find()); });

    auto create = std::make_unique<CommandLine::Command>("create", group.createDescription);
    addFieldOptions(*create);
    // The action is made without arguments; the field values reach it with the parse result that
    // RunAction passes on.
    Setup::Bind(*create, [] { return std::unique_ptr<Actions::ActionBase>(new Create()); });

    auto update = std::make_unique<CommandLine::Command>("update", group.updateDescription);
    update->Add(updateId);
    // The same options as for create, so a field can be set in both commands.
    addFieldOptions(*update);
    Setup::Bind(*update, idFactory(updateId, [](std::int32_t id) { return new Update(id); }));

    // Called remove because delete is a C++ keyword; the user still types delete.
    auto remove = std::make_unique<CommandLine::Command>("delete", group.deleteDescription);
    remove->Add(deleteId);
    Setup::Bind(*remove, idFactory(deleteId, [](std::int32_t id) { return new Delete(id); }));

    // The list holds pointers because elements of an initializer list are const and a unique_ptr
    // cannot be copied out of it. Through the pointers each command is moved into the group,
    // leaving the six locals null. The order here is that of the sub-commands.
    for (auto* sub : {&list, &get, &find, &create, &update, &remove}) command->Add(std::move(*sub));
    root.Add(std::move(command));
}

}  // namespace

void Setup::AddCustomers(CommandLine::RootCommand& root) {
    using namespace Actions;
    const PeopleGroup group{
        "customer",
        "Manage customers",
        "List customers",
        "Get a customer by ID",
        "Find a customer by email, number or internalId",
        "Create a customer",
        "Update a customer",
        "Delete a customer",
        "Customer numeric ID",
        CustomerRecords,
    };
    // The order of the types matters: list, get, find, create, update, delete. Get, update and
    // delete are each constructed from an id, so swapping two of them can compile and bind a
    // command to the wrong action.
    AddPeopleGroup<CustomerListAction, CustomerGetAction, CustomerFindAction, CustomerCreateAction,
                   CustomerUpdateAction, CustomerDeleteAction>(root, group);
}

void Setup::AddSuppliers(CommandLine::RootCommand& root) {
    using namespace Actions;
    const PeopleGroup group{
        "supplier",
        "Manage suppliers",
        "List suppliers",
        "Get a supplier by ID",
        "Find a supplier",
        "Create a supplier",
        "Update a supplier",
        "Delete a supplier",
        "",
        SupplierRecords,
    };
    AddPeopleGroup<SupplierListAction, SupplierGetAction, SupplierFindAction, SupplierCreateAction,
                   SupplierUpdateAction, SupplierDeleteAction>(root, group);
}

void Setup::AddContacts(CommandLine::RootCommand& root) {
    using namespace Actions;
    // Read across, row by row: name, group and list texts; get, find and create; update, delete
    // and id; then the record rows.
    const PeopleGroup group{
        "contact",          "Manage contacts",  "List contacts",
        "Get a contact",    "Find a contact",   "Create a contact",
        "Update a contact", "Delete a contact", "",
        ContactRecords,
    };
    AddPeopleGroup<ContactListAction, ContactGetAction, ContactFindAction, ContactCreateAction,
                   ContactUpdateAction, ContactDeleteAction>(root, group);
}

void Setup::AddColleagues(CommandLine::RootCommand& root) {
    using namespace Actions;
    const PeopleGroup group{
        "colleague",          "Manage colleagues",  "List colleagues",
        "Get a colleague",    "Find a colleague",   "Create a colleague",
        "Update a colleague", "Delete a colleague", "",
        ColleagueRecords,
    };
    AddPeopleGroup<ColleagueListAction, ColleagueGetAction, ColleagueFindAction, ColleagueCreateAction,
                   ColleagueUpdateAction, ColleagueDeleteAction>(root, group);
}

}  // namespace Korvane::Cli
