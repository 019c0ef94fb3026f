#pragma once

#include <memory>
#include <string>

#include "Korvane.Cli/config/keychain/ISecretStore.h"

namespace Korvane::Cli::Config::Keychain {

// Keys as generic passwords in the user's macOS keychain, through the Security framework
// loaded at run time. Service, account and password cross as UTF-8 bytes with byte lengths.
class MacOsSecretStore final : public ISecretStore {
  public:
    static constexpr const char* FrameworkPath = "/System/Library/Frameworks/Security.framework/Security";

    // A store on the framework at `framework` (a path); none when it or one of its functions
    // cannot be loaded.
    static std::shared_ptr<ISecretStore> TryCreate(const std::string& framework = FrameworkPath);

    ~MacOsSecretStore() override;
    MacOsSecretStore(const MacOsSecretStore&) = delete;
    MacOsSecretStore& operator=(const MacOsSecretStore&) = delete;

    bool IsAvailable() const override { return true; }
    std::optional<std::string> Get(std::string_view service, std::string_view account) const override;
    bool Set(std::string_view service, std::string_view account, std::string_view secret) const override;
    void Delete(std::string_view service, std::string_view account) const override;
    std::string_view DisplayName() const override { return "macOS Keychain"; }

  private:
    struct Api;
    explicit MacOsSecretStore(std::unique_ptr<const Api> api);

    std::unique_ptr<const Api> api_;
};

}  // namespace Korvane::Cli::Config::Keychain
