#pragma once

#include <memory>

#include "Korvane.Cli/config/keychain/ISecretStore.h"

namespace Korvane::Cli::Config::Keychain {

// Stands in where no store can be reached: stores nothing, so keys stay in the profile file.
class NullSecretStore final : public ISecretStore {
  public:
    static const std::shared_ptr<NullSecretStore>& Shared();

    bool IsAvailable() const override { return false; }
    std::optional<std::string> Get(std::string_view, std::string_view) const override { return std::nullopt; }
    bool Set(std::string_view, std::string_view, std::string_view) const override { return false; }
    void Delete(std::string_view, std::string_view) const override {}
    std::string_view DisplayName() const override { return "none"; }
};

}  // namespace Korvane::Cli::Config::Keychain
