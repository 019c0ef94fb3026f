#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Korvane.Cli/actions/KorvaneActionBase.h"

// Create and update commands whose whole request body is the input file (-f), sent as it
// is: no field options, no read first, no member tested.
namespace Korvane::Cli::Actions {

struct FileBodyKind {
    std::string_view path;          // "/v1/SaleInvoices"; an update goes to path + "/" + id
    std::string_view noun;          // as in "Provide invoice JSON via -f."
    std::string_view schemaEntity;  // as in "Run 'korvane schema invoice create'"
};

class FileBodyAction : public KorvaneActionBase {
  protected:
    FileBodyAction(const FileBodyKind& kind, std::string_view operation)
        : kind_(kind), operation_(operation) {}
    // Without an input file the command cannot run: a usage error naming the schema command.
    bool ValidateArgs(const ParseResult& parseResult) override;
    // The input as one JSON value of any kind; none for the literal null.
    std::optional<Json::Value> ParseBody() const;

    const FileBodyKind& kind_;

  private:
    std::string_view operation_;  // "create" or "update", as the schema command names it
};

class FileBodyCreateAction : public FileBodyAction {
  protected:
    explicit FileBodyCreateAction(const FileBodyKind& kind) : FileBodyAction(kind, "create") {}
    int ExecuteAsync() override;
};

class FileBodyUpdateAction : public FileBodyAction {
  protected:
    FileBodyUpdateAction(const FileBodyKind& kind, std::int32_t id)
        : FileBodyAction(kind, "update"), Id(id) {}
    int ExecuteAsync() override;

  public:
    const std::int32_t Id;
};

}  // namespace Korvane::Cli::Actions
