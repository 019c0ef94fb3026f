#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/GroupAction.h"
#include "Korvane.Cli/actions/KorvaneActionBase.h"
#include "Korvane.Cli/actions/QueryOption.h"
#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"

// The commands that read one service resource with a single GET and print it: the connection
// test, the settings, the statistics and the reference lists. Each named action is the shared
// step with its resource's row.
namespace Korvane::Cli::Actions {

// A resource printed as one object.
struct ObjectResource {
    std::string_view path;
    std::span<const QueryOption> query = {};  // in query order
};

// A resource printed as a list, taken as it comes (no paging).
struct ListResource {
    std::string_view path;
    std::string_view columns;  // default columns
    // An option whose value, when given, names one further path segment.
    const CommandLine::Option* segment = nullptr;
};

class ObjectReadAction : public KorvaneActionBase {
  protected:
    explicit ObjectReadAction(const ObjectResource& resource) : resource_(resource) {}
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const ObjectResource& resource_;
    Http::QueryPairs query_;
};

class ListReadAction : public KorvaneActionBase {
  protected:
    explicit ListReadAction(const ListResource& resource) : resource_(resource) {}
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    const ListResource& resource_;
    std::optional<std::string> segment_, columns_;
};

extern const ObjectResource HelloResource, SettingsResource, StatsByMonthResource, StatsTurnoverResource,
    StatsEvolutionResource;
extern const ListResource VatsResource, UnitsResource, ClassificationsResource, WebhooksResource;

using HelloAction = GroupAction<ObjectReadAction, HelloResource>;
using SettingsAction = GroupAction<ObjectReadAction, SettingsResource>;
using StatsMonthAction = GroupAction<ObjectReadAction, StatsByMonthResource>;
using StatsTurnoverAction = GroupAction<ObjectReadAction, StatsTurnoverResource>;
using StatsTurnoverEvolutionAction = GroupAction<ObjectReadAction, StatsEvolutionResource>;
using VatsAction = GroupAction<ListReadAction, VatsResource>;
using UnitsAction = GroupAction<ListReadAction, UnitsResource>;
using ClassificationsAction = GroupAction<ListReadAction, ClassificationsResource>;
using WebhookListAction = GroupAction<ListReadAction, WebhooksResource>;

}  // namespace Korvane::Cli::Actions
