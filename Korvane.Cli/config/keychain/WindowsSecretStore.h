#pragma once

#ifdef _WIN32

#include "Korvane.Cli/config/keychain/ISecretStore.h"

namespace Korvane::Cli::Config::Keychain {

// Keys in the Windows Credential Manager of the current user: one generic credential per key,
// target "<service>:<account>", user name the account, the key as UTF-16LE (no terminator),
// kept for the local machine. The WSL bridge (WslWindowsSecretStore) keeps the same layout.
class WindowsSecretStore final : public ISecretStore {
  public:
    bool IsAvailable() const override { return true; }
    std::optional<std::string> Get(std::string_view service, std::string_view account) const override;
    bool Set(std::string_view service, std::string_view account, std::string_view secret) const override;
    void Delete(std::string_view service, std::string_view account) const override;
    std::string_view DisplayName() const override { return "Windows Credential Manager"; }
};

}  // namespace Korvane::Cli::Config::Keychain

#endif
