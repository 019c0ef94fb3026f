#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Http {
class KorvaneHttpClient;
}

namespace Korvane::Cli::Actions {

// The base of every command that talks to the service: resolves profile, endpoint, key
// and output, reads the input file (JSON, YAML or TOON), and owns the run's API client.
class KorvaneActionBase : public ActionBase {
  public:
    ~KorvaneActionBase() override;

    // YAML input files become JSON text; scalars are typed by their text (quoted ones stay strings).
    static std::string YamlToJson(std::string_view text);

  protected:
    KorvaneActionBase();

    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;
    bool CreateResources() override;
    void DisposeResources() override;

    Http::KorvaneHttpClient& Client() const { return *client_; }

    std::string ProfileName;
    std::string Endpoint;
    std::string ApiKey;
    std::optional<std::string> InputJson;

  private:
    std::unique_ptr<Http::KorvaneHttpClient> client_;
};

}  // namespace Korvane::Cli::Actions
