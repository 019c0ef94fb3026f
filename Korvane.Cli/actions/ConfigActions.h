#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Korvane.Cli/actions/ActionBase.h"

namespace Korvane::Cli::Config {
struct CliProfile;
namespace Keychain {
class ISecretStore;
}
}  // namespace Korvane::Cli::Config

namespace Korvane::Cli::Actions {

// `config create`: records a profile's key (in the secret store when one takes it, else in the
// profile file), endpoint and default output, from options or asked for at the terminal.
class ConfigCreateAction : public ActionBase {
  public:
    explicit ConfigCreateAction(std::string profileName) : ProfileName(std::move(profileName)) {}

  protected:
    bool SetupArgs(const ParseResult& parseResult) override;
    bool ValidateArgs(const ParseResult& parseResult) override;
    int ExecuteAsync() override;

  private:
    std::string ProfileName;
    std::optional<std::string> ApiKey;
    std::optional<std::string> Endpoint;
    std::optional<std::string> DefaultOutput;
};

// `config list`: every profile of the file, in file order.
class ConfigListAction : public ActionBase {
  protected:
    int ExecuteAsync() override;
};

// `config get`: one profile, with its key masked.
class ConfigGetAction : public ActionBase {
  public:
    explicit ConfigGetAction(std::string profileName) : ProfileName(std::move(profileName)) {}

    // {"profile", "endpoint", "apiKeyStored", "apiKeySource", "apiKey", "output"}; the key source
    // is the secret store, then KORVANE_CLI_API_KEY, then the profile file.
    static Json::Value BuildProfileObject(std::string_view name, const Config::CliProfile* profile,
                                          const Config::Keychain::ISecretStore& store);
    // "****" and the key's last four characters; "****" alone for a key of eight or fewer.
    static std::string MaskKey(std::string_view key);

  protected:
    int ExecuteAsync() override;

  private:
    std::string ProfileName;
};

// `config delete`: one profile and its stored key.
class ConfigDeleteAction : public ActionBase {
  public:
    explicit ConfigDeleteAction(std::string profileName) : ProfileName(std::move(profileName)) {}

  protected:
    int ExecuteAsync() override;

  private:
    std::string ProfileName;
};

// `config reset`: every profile, their stored keys and the profile file.
class ConfigResetAction : public ActionBase {
  protected:
    int ExecuteAsync() override;
};

}  // namespace Korvane::Cli::Actions
