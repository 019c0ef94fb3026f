#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"

#include "Korvane.Cli/config/keychain/NullSecretStore.h"
#include "Korvane.Cli/config/keychain/WindowsSecretStore.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

constexpr SecretStoreFactory::OperatingSystem ThisSystem =
#if defined(__APPLE__)
    SecretStoreFactory::OperatingSystem::MacOs;
#elif defined(_WIN32)
    SecretStoreFactory::OperatingSystem::Windows;
#elif defined(__linux__)
    SecretStoreFactory::OperatingSystem::Linux;
#else
    SecretStoreFactory::OperatingSystem::Other;
#endif

}  // namespace

std::shared_ptr<ISecretStore> SecretStoreFactory::ChooseStore(
    OperatingSystem system, [[maybe_unused]] const SecretStoreSources& sources) {
#ifdef _WIN32
    // A Windows build carries the Credential Manager's store alone.
    if (system == OperatingSystem::Windows) return std::make_shared<WindowsSecretStore>();
    return NullSecretStore::Shared();
#else
    std::shared_ptr<ISecretStore> store;
    switch (system) {
        case OperatingSystem::MacOs:
            store = MacOsSecretStore::TryCreate(sources.securityFramework);
            break;
        case OperatingSystem::Linux:
            store = WslWindowsSecretStore::TryCreate(sources.wslInteropFile);
            break;
        case OperatingSystem::Windows:
        case OperatingSystem::Other:
            return NullSecretStore::Shared();
    }
    return store ? store : LinuxSecretStore::TryCreate(sources.secretServiceLibrary);
#endif
}

ISecretStore& SecretStoreFactory::Get() {
    // Never destroyed: a command may still be using it while an interrupt ends the process.
    static const auto* const chosen = new std::shared_ptr<ISecretStore>(ChooseStore(ThisSystem));
    return **chosen;
}

}  // namespace Korvane::Cli::Config::Keychain
