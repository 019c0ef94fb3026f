#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"

#include <memory>

#include "Korvane.Cli/config/keychain/LinuxSecretStore.h"
#include "Korvane.Cli/config/keychain/NullSecretStore.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

// The first store that applies, tested in the order macOS, Windows, Linux (on Linux the Windows
// store through WSL before the Secret Service); elsewhere none.
std::shared_ptr<ISecretStore> ChooseStore() {
#ifdef __linux__
    return LinuxSecretStore::TryCreate();
#else
    return NullSecretStore::Shared();
#endif
}

}  // namespace

ISecretStore& SecretStoreFactory::Get() {
    // Never destroyed: a command may still be using it while an interrupt ends the process.
    static const auto* const chosen = new std::shared_ptr<ISecretStore>(ChooseStore());
    return **chosen;
}

}  // namespace Korvane::Cli::Config::Keychain
