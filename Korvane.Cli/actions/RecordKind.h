#pragma once

#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/QueryOption.h"
#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli::Actions {

// A field option and the body member it sets.
struct FieldOption {
    const CommandLine::Option* option;
    std::string_view member;
};

// What one kind of record gives to the shared list, get, find, create, update and delete steps.
struct RecordKind {
    std::string_view word;                      // in lower case, as in "Delete customer 42?"
    std::string_view path;                      // "/v1/Customers"; records are path + "/" + id
    std::string_view listColumns;               // default columns of list
    std::string_view findColumns;               // default columns of find
    std::vector<QueryOption> criteria;          // of find, in query order
    std::vector<FieldOption> fields;            // in body-member order
    std::string_view missingDataMessage;        // create/update with neither a file nor a field option
    std::vector<QueryOption> listFilters = {};  // list query pairs after the shared four
};

// The fields every people record shares, first in each people kind's fields.
extern const std::vector<FieldOption> PersonFields;

extern const RecordKind CustomerRecords;
extern const RecordKind SupplierRecords;
extern const RecordKind ContactRecords;
extern const RecordKind ColleagueRecords;

}  // namespace Korvane::Cli::Actions
