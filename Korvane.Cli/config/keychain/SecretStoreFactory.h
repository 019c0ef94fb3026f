#pragma once

#include "Korvane.Cli/config/keychain/ISecretStore.h"

namespace Korvane::Cli::Config::Keychain {

class SecretStoreFactory {
  public:
    // The process's store, chosen on the first call for the platform; the same object on every
    // later call, also when it fails later.
    static ISecretStore& Get();
};

}  // namespace Korvane::Cli::Config::Keychain
