#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Actions {

// `version`: the program's version; with --check also the latest published release.
class VersionAction : public ActionBase {
  public:
    // The release API's base address, unless KORVANE_CLI_RELEASE_API_URL names another.
    static std::string ReleaseApiUrl();

    // The latest release's version ("1.0.5" for the tag "v1.0.5"), or none on any failure. Only
    // an interrupt passes, as Platform::OperationCanceledException with the token cancelled.
    static std::optional<std::string> FetchLatestVersionAsync(const Platform::CancellationToken& token);

    // Negative, zero or positive as `a` has lower, equal or higher semantic-version precedence
    // than `b`; none when either does not parse.
    static std::optional<int> CompareSemVer(std::string_view a, std::string_view b);

    struct SemVer {
        std::uint64_t major = 0, minor = 0, patch = 0;
        std::vector<std::string> preRelease;
    };
    // "v1.2.3-rc.1+build": leading v or V and build metadata ignored; exactly three numeric
    // core fields; no empty pre-release identifier.
    static std::optional<SemVer> TryParse(std::string_view text);

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    bool Check = false;
};

}  // namespace Korvane::Cli::Actions
