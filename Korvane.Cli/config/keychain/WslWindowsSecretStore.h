#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Korvane.Cli/config/keychain/ISecretStore.h"
#include "Korvane.Cli/platform/posix/ChildProcess.h"

namespace Korvane::Cli::Config::Keychain {

// Under WSL, keys in the Windows Credential Manager, reached by running Windows PowerShell
// once per operation with a script on its standard input. The credentials are the ones the
// Windows build keeps (see WindowsSecretStore).
class WslWindowsSecretStore final : public ISecretStore {
  public:
    static constexpr const char* InteropFile = "/proc/sys/fs/binfmt_misc/WSLInterop";
    static constexpr const char* PowerShell = "powershell.exe";
    static constexpr std::chrono::milliseconds ProbeLimit{3'000};
    static constexpr std::chrono::milliseconds OperationLimit{10'000};

    // A store when this is WSL (WSL_DISTRO_NAME is set, or `interopFile` exists) and
    // PowerShell answers a probe within ProbeLimit; none otherwise. Outside WSL nothing is started.
    static std::shared_ptr<ISecretStore> TryCreate(const std::string& interopFile = InteropFile);

    bool IsAvailable() const override { return true; }
    // Each operation gives up after OperationLimit, killing PowerShell and what it started.
    // A PowerShell that cannot be started throws Platform::ChildProcess::StartError.
    std::optional<std::string> Get(std::string_view service, std::string_view account) const override;
    bool Set(std::string_view service, std::string_view account, std::string_view secret) const override;
    void Delete(std::string_view service, std::string_view account) const override;
    std::string_view DisplayName() const override { return "Windows Credential Manager (WSL)"; }

  private:
    WslWindowsSecretStore() = default;
    static Platform::ChildProcess::Completion Exec(const std::string& script,
                                                   std::chrono::milliseconds limit);
};

}  // namespace Korvane::Cli::Config::Keychain
