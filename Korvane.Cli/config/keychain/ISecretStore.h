#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Korvane::Cli::Config::Keychain {

// The operating system's secret store. Callers pass Settings::ServiceName as the service and
// the profile name as the account. No operation reports an error: a store that cannot be
// reached gives none, false, or does nothing.
class ISecretStore {
  public:
    virtual ~ISecretStore() = default;

    // True when the operations reach a real store (not tested at the moment of asking).
    virtual bool IsAvailable() const = 0;
    // The secret; none when there is no entry, the entry is empty, or the store cannot be read.
    virtual std::optional<std::string> Get(std::string_view service, std::string_view account) const = 0;
    // Creates or replaces the entry; false on any failure.
    virtual bool Set(std::string_view service, std::string_view account, std::string_view secret) const = 0;
    // Removes the entry when there is one; an absent entry or a failure is ignored.
    virtual void Delete(std::string_view service, std::string_view account) const = 0;

    // The kind of store as `about` names it: "libsecret", "none", ...
    virtual std::string_view DisplayName() const = 0;
};

}  // namespace Korvane::Cli::Config::Keychain
