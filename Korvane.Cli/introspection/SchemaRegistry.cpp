/*
 * Holds a fixed table that maps a command's path to the request it sends: HTTP method, route,
 * names of key body fields, a sample JSON body and, for some, a note on the field names and
 * values. Find looks a path up in that table, and CommandTree uses the result to decide whether a
 * command is listed with a request body. The small array helper at the end is independent of the
 * table; it turns a list of texts into JSON for the command listing.
 */
#include "Korvane.Cli/introspection/SchemaRegistry.h"

#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli {

namespace {

// Used as the note of both "quote create" and "credit create". It sends the reader to the "invoice
// create" entry, so a change to the line fields described there also changes what this text
// promises for the other two.
constexpr const char* SameLinesAsInvoices = "Same line shape as invoices.";

}  // namespace

// Each key must equal the path that CommandTree::Walk builds: command names from the top level
// down, joined by single spaces. A key that differs in more than letter case is not an error; the
// command just loses its "requestBody" member in the listing. In the rows below, the updates use
// PUT with a literal "{id}" in the route, and the others use POST. Names in the field list also
// occur in the sample body, so the two have to be changed together.
const std::vector<std::pair<std::string, SchemaEntry>>& SchemaRegistry::Entries() {
    static const std::vector<std::pair<std::string, SchemaEntry>> entries = {
        {"customer create",
         {"POST",
          "/v1/Customers",
          {"companyName"},
          R"({"companyName":"Acme Ltd","email":"billing@acme.example","type":"Business","firstName":"Jane","lastName":"Doe"})",
          "type: Business | Consumer | Government. 'name' is server-derived from "
          "firstName/lastName/companyName "
          "\u2014 do not send it."}},
        {"customer update",
         {"PUT",
          "/v1/Customers/{id}",
          {},
          R"({"email":"billing@acme.example","phone":"0123456789","active":true})",
          std::nullopt}},
        {"supplier create",
         {"POST",
          "/v1/Suppliers",
          {"name"},
          R"({"name":"Supplies Co","email":"orders@supplies.example","defaultPaymentMethod":"Transfer"})",
          "defaultPaymentMethod: Transfer | Order | Check | Cash | Card | Bill | Usec | Other."}},
        {"supplier update",
         {"PUT",
          "/v1/Suppliers/{id}",
          {},
          R"({"email":"orders@supplies.example","phone":"0123456789"})",
          std::nullopt}},
        {"contact create",
         {"POST",
          "/v1/Contacts",
          {},
          R"({"firstName":"John","lastName":"Smith","email":"john.smith@example.com","function":"CEO"})",
          std::nullopt}},
        {"contact update",
         {"PUT",
          "/v1/Contacts/{id}",
          {},
          R"({"email":"john.smith@example.com","phone":"0123456789"})",
          std::nullopt}},
        {"colleague create",
         {"POST",
          "/v1/Colleagues",
          {},
          R"({"firstName":"Anna","lastName":"Berg","email":"anna.berg@example.com","isPartner":false})",
          std::nullopt}},
        {"colleague update",
         {"PUT",
          "/v1/Colleagues/{id}",
          {},
          R"({"email":"anna.berg@example.com","isPartner":true})",
          std::nullopt}},
        {"product create",
         {"POST",
          "/v1/Products",
          {"name"},
          R"({"name":"Widget","type":"Product","unitPrice":9.99,"vat":{"id":1},"active":true})",
          "type: Product | Service | Text. VAT is a nested object {\"id\":<vatId>} \u2014 get ids from "
          "'korvane "
          "vats'. Not 'vatId', not 'price'."}},
        {"product update",
         {"PUT", "/v1/Products/{id}", {}, R"({"unitPrice":12.50,"active":false})", std::nullopt}},
        {"product family create",
         {"POST",
          "/v1/ProductFamilies",
          {"label"},
          R"({"label":"Electronics","number":"FAM01"})",
          "Field is 'label', not 'name'."}},
        {"invoice create",
         {"POST",
          "/v1/SaleInvoices",
          {"customerId", "lines"},
          R"({"customerId":42,"date":"2026-07-10","subject":"July services","useTaxIncludedPrices":false,)"
          R"("lines":[{"type":"Product","productId":7,"description":"Consulting","quantity":3,)"
          R"("taxExcludedPrice":150.00,"vat":{"id":1}}]})",
          "Line array is 'lines'. Each line uses taxExcludedPrice or taxIncludedPrice (per "
          "useTaxIncludedPrices), and nested vat {\"id\":<vatId>} \u2014 not unitPrice, not vatId. type: "
          "Product | Service | Subtotal | Text | NewPage."}},
        {"invoice update",
         {"PUT",
          "/v1/SaleInvoices/{id}",
          {},
          R"({"subject":"Revised services","footerNotes":"Thank you"})",
          "Only draft invoices can be updated. Same body shape as create."}},
        {"invoice mark-paid",
         {"POST",
          "/v1/SaleInvoices/MarkAsPaid",
          {"invoiceId", "date"},
          R"({"invoiceId":123,"date":"2026-07-10","amount":1000.00,"paymentMethod":"Transfer","finalizeInvoice":true})",
          "Note: invoiceId travels in the body, not the URL. date is the paid date (not 'paymentDate')."}},
        {"quote create",
         {"POST",
          "/v1/SaleQuotes",
          {"customerId", "lines"},
          R"({"customerId":42,"date":"2026-07-10","subject":"Quote Q-2026","lines":[{"type":"Service",)"
          R"("description":"Audit","quantity":1,"taxExcludedPrice":800.00,"vat":{"id":1}}]})",
          SameLinesAsInvoices}},
        {"credit create",
         {"POST",
          "/v1/SaleCredits",
          {"customerId", "lines"},
          R"({"customerId":42,"date":"2026-07-10","lines":[{"type":"Product","description":"Refund widget",)"
          R"("quantity":1,"taxExcludedPrice":9.99,"vat":{"id":1}}]})",
          SameLinesAsInvoices}},
        {"credit update",
         {"PUT", "/v1/SaleCredits/{id}", {}, R"({"footerNotes":"Corrected credit"})", std::nullopt}},
        {"credit mark-refunded",
         {"POST",
          "/v1/SaleCredits/MarkAsRefunded",
          {"creditId", "date"},
          R"({"creditId":123,"date":"2026-07-10","amount":9.99,"paymentMethod":"Transfer"})",
          "date is the refund date (not 'refundDate')."}},
        {"receipt create",
         {"POST",
          "/v1/Receipts",
          {"amount", "date"},
          R"({"amount":180.00,"date":"2026-07-10","paymentMethod":"Transfer","status":"Success",)"
          R"("links":[{"id":123,"amount":180.00,"type":"Invoice"}]})",
          "links attach the receipt to documents; link type: Invoice | Credit | Commitment. status: Success "
          "| "
          "Pending | Failed."}},
        {"receipt update",
         {"PUT", "/v1/Receipts/{id}", {}, R"({"amount":200.00,"status":"Success"})", std::nullopt}},
        {"webhook create",
         {"POST",
          "/v1/Webhooks",
          {"name", "url", "types"},
          R"({"name":"My hook","url":"https://app.example.com/hook","types":["InvoiceCreated","InvoiceUpdated"]})",
          "types is a plural array. Values: CustomerCreated, CustomerUpdated, CustomerDeleted, "
          "ContactCreated, "
          "ContactUpdated, ContactDeleted, ProductCreated, ProductUpdated, ProductDeleted, InvoiceCreated, "
          "InvoiceUpdated, InvoiceDeleted, QuoteCreated, QuoteUpdated, QuoteDeleted."}},
    };
    return entries;
}

// Compares whole keys without regard to case: "Invoice Create" finds "invoice create", but
// "invoice" alone finds nothing and gives null. The scan stops at the first match, so a second row
// whose key differs just in case would not be reached. The entry belongs to the table; callers
// read it through the pointer and must not free it.
const SchemaEntry* SchemaRegistry::Find(std::string_view key) {
    for (const auto& [candidate, entry] : Entries()) {
        if (Platform::Unicode::EqualsIgnoreCase(candidate, key)) return &entry;
    }
    return nullptr;
}

// Keeps the order and any duplicates of the input. An empty list gives an empty array, not a JSON
// null, so a caller that wants the member left out has to check beforehand, as
// CommandTree::Options does for aliases.
Json::Value JsonArrayExtensions::Of(const std::vector<std::string>& texts) {
    Json::Value array = Json::Value::Array();
    for (const std::string& text : texts) array.Push(Json::Value::String(text));
    return array;
}

}  // namespace Korvane::Cli
