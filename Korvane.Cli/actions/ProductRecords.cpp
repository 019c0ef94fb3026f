#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/ProductActions.h"

namespace Korvane::Cli::Actions {

const RecordKind ProductRecords{
    "product",
    "/v1/Products",
    "id|number|name|unitPrice",
    "id|reference|name|price",
    {{"reference", &Setup::FindReferenceOption}, {"internalId", &Setup::FindInternalIdOption}},
    {{&Setup::ProductNameOption, "name"},
     {&Setup::DescriptionOption, "description"},
     {&Setup::UnitPriceOption, "unitPrice"},
     {&Setup::PurchasePriceOption, "purchasePrice"},
     {&Setup::ProductTypeOption, "type"},
     {&Setup::ProductNumberOption, "number"},
     {&Setup::ProductActiveOption, "active"},
     {&Setup::ProductInternalIdOption, "internalId"}},
    "Provide product data via -f <file> or use field flags (--name, --unit-price, ...)",
    {{"familyId", &Setup::FamilyIdOption}},
};

// Families have no find and no field options: they are created from an input file only.
const RecordKind ProductFamilyRecords{
    "product family", "/v1/ProductFamilies", "id|number|label", "", {}, {}, ""};
const FileBodyKind ProductFamilyBodies{"/v1/ProductFamilies", "family", "product family"};

// Receipts are created and changed from an input file only.
const RecordKind ReceiptRecords{
    "receipt",
    "/v1/Receipts",
    "id|date|customername|amount",
    "id|date|totalAmount",
    {{"internalId", &Setup::FindInternalIdOption}},
    {},
    "",
};
const FileBodyKind ReceiptBodies{"/v1/Receipts", "receipt", "receipt"};

}  // namespace Korvane::Cli::Actions
