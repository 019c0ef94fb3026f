#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/actions/RecordKind.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"

// The steps that every record group shares; each group's named actions give them its rows.
namespace Korvane::Cli::Actions {

// The path of one record of a collection: collection + "/" + id.
std::string RecordPath(std::string_view collection, std::int32_t id);

class RecordListAction : public KorvaneActionBase {
  protected:
    explicit RecordListAction(const RecordKind& kind) : kind_(kind) {}
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const RecordKind& kind_;
    std::optional<std::string> query_, orderBy_, columns_;
    bool allPages_ = false;
    std::optional<std::int32_t> limit_, page_, pageSize_;
    Http::QueryPairs filters_;  // the kind's list filters, in order
};

class RecordGetAction : public KorvaneActionBase {
  protected:
    RecordGetAction(const RecordKind& kind, std::int32_t id) : kind_(kind), Id(id) {}
    int ExecuteAsync() override;

  private:
    const RecordKind& kind_;

  public:
    const std::int32_t Id;
};

class RecordFindAction : public KorvaneActionBase {
  protected:
    explicit RecordFindAction(const RecordKind& kind) : kind_(kind) {}
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const RecordKind& kind_;
    Http::QueryPairs criteria_;
    std::optional<std::string> columns_;
};

// Create and update: the body is the input file's object (or a new one), with one member
// set per field option given, in the kind's member order.
class RecordBodyAction : public KorvaneActionBase {
  public:
    // The starting object read from JSON text: an object, or a new one for null.
    static Json::Value ReadStartingObject(const std::string& text);

  protected:
    explicit RecordBodyAction(const RecordKind& kind) : kind_(kind) {}
    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;

    bool HasAnyFlag() const;
    void ApplyFlags(Json::Value& body) const;

    const RecordKind& kind_;

  private:
    std::vector<std::optional<Json::Value>> fieldValues_;
};

class RecordCreateAction : public RecordBodyAction {
  protected:
    explicit RecordCreateAction(const RecordKind& kind) : RecordBodyAction(kind) {}
    Json::Value BuildBody() const;
    int ExecuteAsync() override;
};

class RecordUpdateAction : public RecordBodyAction {
  protected:
    RecordUpdateAction(const RecordKind& kind, std::int32_t id) : RecordBodyAction(kind), Id(id) {}
    int ExecuteAsync() override;

  public:
    const std::int32_t Id;
};

class RecordDeleteAction : public KorvaneActionBase {
  protected:
    RecordDeleteAction(const RecordKind& kind, std::int32_t id) : kind_(kind), Id(id) {}
    int ExecuteAsync() override;

  private:
    const RecordKind& kind_;

  public:
    const std::int32_t Id;
};

}  // namespace Korvane::Cli::Actions
