/*
 * Builds the product and receipt groups, with product families as a group inside the product
 * group. Options for "list" and "find" come from the record tables, and so do the field options of
 * product "create" and "update". The receipt commands get no field options here.
 */
#include "Korvane.Cli/actions/ProductActions.h"
#include "Korvane.Cli/setup/Builders.h"

// The product group with its nested product family group, and the receipt group.
namespace Korvane::Cli {

using namespace Actions;
using Builders::AddCommand;
using Builders::AddFindCommand;
using Builders::AddIdCommand;
using Builders::AddListCommand;

namespace {

// Used for both "create" and "update", so a field added to ProductRecords shows up in both, in
// table order.
void AddProductFields(CommandLine::Command& command) {
    for (const FieldOption& field : ProductRecords.fields) command.Add(*field.option);
}

// Takes a plain Command and not the root, because the group hangs under "product": the full
// command is "product family list", for example. Families have no "find" or "update".
void AddProductFamilies(CommandLine::Command& products) {
    CommandLine::Command& group = Builders::AddGroup(products, "family", "Manage product families");
    AddListCommand<ProductFamilyListAction>(group, "List product families", ProductFamilyRecords);
    AddIdCommand<ProductFamilyGetAction>(group, "get", "Get a product family");
    AddCommand<ProductFamilyCreateAction>(group, "create", "Create a product family");
    AddIdCommand<ProductFamilyDeleteAction>(group, "delete", "Delete a product family");
}

}  // namespace

void Setup::AddProducts(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "product", "Manage products");
    AddListCommand<ProductListAction>(group, "List products", ProductRecords);
    AddIdCommand<ProductGetAction>(group, "get", "Get a product by ID");
    AddFindCommand<ProductFindAction>(group, "Find a product", ProductRecords);
    // AddCommand and AddIdCommand both return the sub-command, so the fields land on it and not on
    // the group.
    AddProductFields(AddCommand<ProductCreateAction>(group, "create", "Create a product"));
    AddProductFields(AddIdCommand<ProductUpdateAction>(group, "update", "Update a product"));
    AddIdCommand<ProductDeleteAction>(group, "delete", "Delete a product");
    // Called last so that the nested group follows the product group's own sub-commands.
    AddProductFamilies(group);
}

void Setup::AddReceipts(CommandLine::RootCommand& root) {
    CommandLine::Command& group = Builders::AddGroup(root, "receipt", "Manage receipts (purchase expenses)");
    AddListCommand<ReceiptListAction>(group, "List receipts", ReceiptRecords);
    AddIdCommand<ReceiptGetAction>(group, "get", "Get a receipt");
    AddFindCommand<ReceiptFindAction>(group, "Find a receipt", ReceiptRecords);
    AddCommand<ReceiptCreateAction>(group, "create", "Create a receipt");
    AddIdCommand<ReceiptUpdateAction>(group, "update", "Update a receipt");
    AddIdCommand<ReceiptDeleteAction>(group, "delete", "Delete a receipt");
}

}  // namespace Korvane::Cli
