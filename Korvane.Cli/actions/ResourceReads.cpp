/*
 * Reads one service resource with a single GET and prints it, either as an object or as a list.
 * Each row gives the path and, where needed, the query options, the default columns or an option
 * for a further path segment. SetupArgs stores the option values that the row asks for, and
 * ExecuteAsync joins them to the path. The actions keep only a reference to their row, which is
 * constant and outlives them.
 */
#include "Korvane.Cli/actions/ResourceReads.h"

#include <array>

#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"

namespace Korvane::Cli::Actions {

using Http::KorvaneHttpClient;
using Output::OutputFormatter;

namespace {

// These arrays must have static storage, because the resource rows below hold spans over them.
constexpr std::array ByMonthQuery{QueryOption{"year", &Setup::YearOption}};
constexpr std::array EvolutionQuery{QueryOption{"by", &Setup::ByOption},
                                    QueryOption{"years", &Setup::YearsOption}};

}  // namespace

constinit const ObjectResource HelloResource{"/Hello"};
constinit const ObjectResource SettingsResource{"/v1/Settings"};
constinit const ObjectResource StatsByMonthResource{"/v1/Statistics/ByMonth", ByMonthQuery};
constinit const ObjectResource StatsTurnoverResource{"/v1/Statistics/SalesTurnover"};
constinit const ObjectResource StatsEvolutionResource{"/v1/Statistics/TurnoverEvolution", EvolutionQuery};

constinit const ListResource VatsResource{"/v1/Vats", "id|rate|label"};
constinit const ListResource UnitsResource{"/v1/Units", "id|label|shortLabel"};
// The only list row here with a segment option; the others leave the pointer null and always read
// the bare path.
constinit const ListResource ClassificationsResource{"/v1/Classifications", "id|label|type",
                                                     &Setup::ClassificationTypeOption};
constinit const ListResource WebhooksResource{"/v1/Webhooks", "id|url|events|active"};

bool ObjectReadAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    // A resource without query options has an empty span, which gives no pairs.
    query_ = QueryPairsOf(parseResult, resource_.query);
    return true;
}

int ObjectReadAction::ExecuteAsync() {
    const std::string path = std::string(resource_.path) + KorvaneHttpClient::BuildQuery(query_);
    return OutputFormatter::WriteObject(Client().GetAsync(path), OutputType, NoColor);
}

bool ListReadAction::SetupArgs(const ParseResult& parseResult) {
    if (!KorvaneActionBase::SetupArgs(parseResult)) return false;
    // The null test must come before the dereference, since most rows name no segment option. For
    // those segment_ stays empty.
    if (resource_.segment) segment_ = parseResult.GetText(*resource_.segment);
    columns_ = parseResult.GetText(Setup::ColumnsOption);
    return true;
}

int ListReadAction::ExecuteAsync() {
    // A given value of sales reads /v1/Classifications/sales; without a value the path is used as
    // it stands.
    std::string path(resource_.path);
    // Escaped whole, the value can only ever name the one segment.
    if (segment_) path.append("/").append(KorvaneHttpClient::EscapeDataString(*segment_));
    return OutputFormatter::WriteList(Client().GetAsync(path), OutputType, std::string(resource_.columns),
                                      columns_, NoColor);
}

}  // namespace Korvane::Cli::Actions
