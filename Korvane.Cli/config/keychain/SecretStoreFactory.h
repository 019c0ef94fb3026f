#pragma once

#include <memory>
#include <string>

#include "Korvane.Cli/config/keychain/ISecretStore.h"
#include "Korvane.Cli/config/keychain/LinuxSecretStore.h"
#include "Korvane.Cli/config/keychain/MacOsSecretStore.h"
#include "Korvane.Cli/config/keychain/WslWindowsSecretStore.h"

namespace Korvane::Cli::Config::Keychain {

// Where the stores are found; the real places by default.
struct SecretStoreSources {
    std::string securityFramework = MacOsSecretStore::FrameworkPath;
    std::string secretServiceLibrary = LinuxSecretStore::LibraryName;
    std::string wslInteropFile = WslWindowsSecretStore::InteropFile;
};

class SecretStoreFactory {
  public:
    // The process's store, chosen on the first call for the platform; the same object on every
    // later call, also when it fails later.
    static ISecretStore& Get();

    enum class OperatingSystem { MacOs, Windows, Linux, Other };
    // The first store that applies on `system`: on macOS the keychain; on Windows the
    // Credential Manager (in a Windows build, which holds no other store); on Linux the Windows
    // store through WSL, then the Secret Service. A store that cannot be loaded gives the Secret
    // Service its turn, and the shared NullSecretStore stands in where nothing can be reached.
    static std::shared_ptr<ISecretStore> ChooseStore(OperatingSystem system,
                                                     const SecretStoreSources& sources = {});
};

}  // namespace Korvane::Cli::Config::Keychain
