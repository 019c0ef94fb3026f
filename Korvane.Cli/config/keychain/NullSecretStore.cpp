/*
 * Holds the one stateless fallback store that callers share, built on the first call.
 */
#include "Korvane.Cli/config/keychain/NullSecretStore.h"

namespace Korvane::Cli::Config::Keychain {

const std::shared_ptr<NullSecretStore>& NullSecretStore::Shared() {
    static const auto instance = std::make_shared<NullSecretStore>();
    return instance;
}

}  // namespace Korvane::Cli::Config::Keychain
