/*
 * Holds the constant rows for products, product families and receipts, which the shared record
 * steps and the file-body steps read. Products have find criteria, field options and a list
 * filter, while families and receipts have no field rows. As with the other kinds, the spans point
 * at static arrays that live as long as the program.
 */
#include <array>

#include "Korvane.Cli/actions/ProductActions.h"
#include "Korvane.Cli/options/Options.h"

namespace Korvane::Cli::Actions {

namespace {

constexpr std::array ProductCriteria{QueryOption{"reference", &Setup::FindReferenceOption},
                                     QueryOption{"internalId", &Setup::FindInternalIdOption}};
// A row whose option is not given leaves its member out of the body, so an update with only a unit
// price changes just unitPrice in the record it read.
constexpr std::array ProductFields{
    FieldOption{&Setup::ProductNameOption, "name"},
    FieldOption{&Setup::DescriptionOption, "description"},
    FieldOption{&Setup::UnitPriceOption, "unitPrice"},
    FieldOption{&Setup::PurchasePriceOption, "purchasePrice"},
    FieldOption{&Setup::ProductTypeOption, "type"},
    FieldOption{&Setup::ProductNumberOption, "number"},
    FieldOption{&Setup::ProductActiveOption, "active"},
    FieldOption{&Setup::ProductInternalIdOption, "internalId"},
};
// The list step puts this pair after its four shared ones, and an ungiven family stays in the list
// as a pair without a value.
constexpr std::array ProductListFilters{QueryOption{"familyId", &Setup::FamilyIdOption}};
constexpr std::array ReceiptCriteria{QueryOption{"internalId", &Setup::FindInternalIdOption}};

}  // namespace

// The last value fills listFilters, which the other kinds in this table leave at its empty
// default.
constinit const RecordKind ProductRecords{
    "product",
    "/v1/Products",
    "id|number|name|unitPrice",
    "id|reference|name|price",
    ProductCriteria,
    ProductFields,
    "Provide product data via -f <file> or use field flags (--name, --unit-price, ...)",
    ProductListFilters,
};

// Families have no find and no field options: they are created from an input file only.
constinit const RecordKind ProductFamilyRecords{
    "product family", "/v1/ProductFamilies", "id|number|label", "", {}, {}, ""};
const FileBodyKind ProductFamilyBodies{"/v1/ProductFamilies", "family", "product family"};

// Receipts are created and changed from an input file only.
constinit const RecordKind ReceiptRecords{
    "receipt", "/v1/Receipts", "id|date|customername|amount", "id|date|totalAmount", ReceiptCriteria, {}, "",
};
const FileBodyKind ReceiptBodies{"/v1/Receipts", "receipt", "receipt"};

}  // namespace Korvane::Cli::Actions
