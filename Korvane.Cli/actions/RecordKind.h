#pragma once

#include <span>
#include <string_view>

#include "Korvane.Cli/actions/QueryOption.h"
#include "Korvane.Cli/commandline/CommandLine.h"

namespace Korvane::Cli::Actions {

// A field option and the body member it sets.
struct FieldOption {
    const CommandLine::Option* option;
    std::string_view member;
};

// What one kind of record gives to the shared list, get, find, create, update and delete steps.
// Every kind is constant data: its rows are arrays fixed at compile time, so no start pays for them.
struct RecordKind {
    std::string_view word;                          // in lower case, as in "Delete customer 42?"
    std::string_view path;                          // "/v1/Customers"; records are path + "/" + id
    std::string_view listColumns;                   // default columns of list
    std::string_view findColumns;                   // default columns of find
    std::span<const QueryOption> criteria;          // of find, in query order
    std::span<const FieldOption> fields;            // in body-member order
    std::string_view missingDataMessage;            // create/update with neither a file nor a field option
    std::span<const QueryOption> listFilters = {};  // list query pairs after the shared four
};

// The fields every people record shares, first in each people kind's fields.
extern const std::span<const FieldOption> PersonFields;

extern const RecordKind CustomerRecords;
extern const RecordKind SupplierRecords;
extern const RecordKind ContactRecords;
extern const RecordKind ColleagueRecords;

}  // namespace Korvane::Cli::Actions
