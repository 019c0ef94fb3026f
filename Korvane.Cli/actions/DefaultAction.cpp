#include "Korvane.Cli/actions/DefaultAction.h"

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/config/CliConfig.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

bool DefaultAction::HasConfig() {
    // Always the profile "default": --profile and --api-key play no part here.
    const Config::CliConfig config = Config::CliConfig::Load();
    Config::Keychain::ISecretStore& store = Config::Keychain::SecretStoreFactory::Get();
    // The same chain as a service command's: a store without this key leaves the profile file's.
    std::optional<std::string> key;
    if (auto fromEnvironment = Platform::Environment::Variable("KORVANE_CLI_API_KEY")) {
        key = std::move(fromEnvironment);
    } else if (store.IsAvailable()) {
        key = store.Get(Settings::ServiceName, "default");
    }
    if (!key) {
        if (const Config::CliProfile* profile = config.Profiles.Find("default")) key = profile->ApiKey;
    }
    return key && !Platform::Unicode::Trim(*key).empty();
}

int DefaultAction::ExecuteAsync() {
    const bool configured = HasConfig();
    const std::string version = AboutAction::GetVersion();
    auto& out = Platform::Console::Out();
    if (configured) {
        out.WriteLine("korvane " + version + "  " + std::string(Settings::WebsiteUrl));
        for (const char* line :
             {"", "Usage: korvane <command> [options]", "", "Examples:", "  korvane customer list",
              "  korvane invoice get 42 --yaml", "  korvane config create staging",
              "  korvane --profile staging customer list", "",
              "For all commands and options, run: korvane --help"})
            out.WriteLine(line);
    } else {
        out.WriteLine("korvane " + version);
        out.WriteLine();
        WriteNoConfig("default");
    }
    return 0;
}

}  // namespace Korvane::Cli::Actions
