#pragma once

#include <atomic>
#include <chrono>
#include <functional>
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

    // How long one call may wait for the Secret Service: D-Bus's own limit for a method call.
    static constexpr std::chrono::milliseconds DefaultCallLimit{25'000};

    // A store on the Secret Service; the shared NullSecretStore when there is no session bus,
    // or the library (a file name or a path) or one of its functions cannot be loaded. A call
    // that gets no answer within `callLimit` fails, and so does every later call.
    static std::shared_ptr<ISecretStore> TryCreate(const std::string& library = LibraryName,
                                                   std::chrono::milliseconds callLimit = DefaultCallLimit);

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
    LinuxSecretStore(std::shared_ptr<const Api> api, std::shared_ptr<void> schema,
                     std::chrono::milliseconds callLimit);

    // Runs the call on a thread of its own and waits at most the call limit for it; false when
    // it did not finish (a bus that accepts connections but never answers would block for good).
    bool CallWithinLimit(std::function<void()> call) const;

    // Shared with calls that may outlive a wait that gave up.
    std::shared_ptr<const Api> api_;
    std::shared_ptr<void> schema_;
    std::chrono::milliseconds callLimit_;
    mutable std::atomic<bool> unresponsive_{false};
};

}  // namespace Korvane::Cli::Config::Keychain
