#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/commandline/CommandLine.h"

// The export commands: one action for every type of export; the type decides the request path,
// the options and the query keys. The file the service makes is saved, or written to standard
// output, as it arrives: the output type and the columns do not apply.
namespace Korvane::Cli::Actions {

// What a type of export accepts besides the sheets, the format and the output path.
enum ExportFilter : unsigned {
    DateFilter = 1,           // --from and --to
    SearchFilter = 2,         // --search-term
    CustomerFilter = 4,       // --customer-id
    SupplierFilter = 8,       // --supplier-id
    ColleagueFilter = 16,     // --colleague-id
    BankAccountSegment = 32,  // --id, whose value ends the path
};

struct ExportKind {
    std::string_view type;         // the sub-command's name
    std::string_view description;  // "Export " and the type, its hyphens as spaces
    std::string_view path;
    unsigned filters;  // ExportFilter bits
};

// Every type, in the order of the export group.
extern const std::span<const ExportKind> ExportKinds;

class ExportAction final : public KorvaneActionBase {
  public:
    explicit ExportAction(const ExportKind& kind) : ExportType(kind.type), kind_(kind) {}

    std::string BuildPath() const;
    // The response as the file's bytes: Base64 (in quotes or not) decoded, else the text as it came.
    int WriteOutputAsync(const std::string& text) const;

    const std::string_view ExportType;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const ExportKind& kind_;
    std::optional<std::string> From, To, SearchTerm, OutPath;
    std::string Format, Sheets;
    std::optional<std::int32_t> CustomerId, SupplierId, ColleagueId, BankAccountId;
};

}  // namespace Korvane::Cli::Actions
