#pragma once

#include <memory>
#include <string>

#include "Korvane.Cli/config/keychain/ISecretStore.h"

namespace Korvane::Cli::Config::Keychain {

// Keys in the freedesktop Secret Service through libsecret, loaded at run time so that the
// program runs where it is missing. Items carry the label "Korvane CLI API Key" and the
// attributes "service" and "account" under the schema "com.korvane.cli".
class LinuxSecretStore final : public ISecretStore {
  public:
    static constexpr const char* LibraryName = "libsecret-1.so.0";

    // A store on the Secret Service; the shared NullSecretStore when there is no session bus,
    // or the library (a file name or a path) or one of its functions cannot be loaded.
    static std::shared_ptr<ISecretStore> TryCreate(const std::string& library = LibraryName);

    ~LinuxSecretStore() override;
    LinuxSecretStore(const LinuxSecretStore&) = delete;
    LinuxSecretStore& operator=(const LinuxSecretStore&) = delete;

    bool IsAvailable() const override { return true; }
    std::optional<std::string> Get(std::string_view service, std::string_view account) const override;
    bool Set(std::string_view service, std::string_view account, std::string_view secret) const override;
    void Delete(std::string_view service, std::string_view account) const override;
    std::string_view DisplayName() const override { return "libsecret"; }

  private:
    struct Api;
    LinuxSecretStore(std::unique_ptr<const Api> api, void* schema);

    std::unique_ptr<const Api> api_;
    void* schema_;
};

}  // namespace Korvane::Cli::Config::Keychain
