#include "Korvane.Cli/actions/ConfigActions.h"

#include <filesystem>
#include <vector>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/CliConfig.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

namespace {

namespace Console = Platform::Console;
using Config::CliConfig;
using Config::CliProfile;
using Config::ProfileFileLock;
using Config::Keychain::ISecretStore;
using Config::Keychain::SecretStoreFactory;
using Settings::ServiceName;

bool IsBlank(std::string_view text) {
    return Platform::Unicode::Trim(text).empty();
}

// No value has no line break, so options that were not given pass.
bool HasLineBreak(const std::optional<std::string>& value) {
    return value && value->find_first_of("\r\n") != std::string::npos;
}

// A missing text becomes a JSON null, so the member stays present in the object.
Json::Value OptionalText(const std::optional<std::string>& text) {
    return text ? Json::Value::String(*text) : Json::Value();
}

}  // namespace

bool ConfigCreateAction::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;
    ApiKey = parseResult.GetText(Setup::ApiKeyOption);
    Endpoint = parseResult.GetText(Setup::EndpointOption);
    DefaultOutput = parseResult.GetText(Setup::DefaultOutputOption);
    return true;
}

bool ConfigCreateAction::ValidateArgs(const ParseResult&) {
    if (!CliConfig::ProfileNameRegex.IsMatch(ProfileName)) {
        WriteError("Invalid profile name '" + ProfileName +
                       "'. Use only letters, digits, hyphens and underscores (max 64 chars).",
                   "");
        return false;
    }
    // The profile file holds one value a line: a line break would end the value and let the rest
    // pass for further keys or profiles.
    if (HasLineBreak(ApiKey) || HasLineBreak(Endpoint) || HasLineBreak(DefaultOutput)) {
        WriteError("The API key, endpoint and default output cannot hold a line break.", "");
        return false;
    }
    return true;
}

int ConfigCreateAction::ExecuteAsync() {
    const CliConfig loaded = CliConfig::Load();
    const ISecretStore& store = SecretStoreFactory::Get();
    const CliProfile* found = loaded.Profiles.Find(ProfileName);
    const CliProfile current = found ? *found : CliProfile{};

    std::optional<std::string> existingKey;
    if (store.IsAvailable()) existingKey = store.Get(ServiceName, ProfileName);
    if (!existingKey) existingKey = current.ApiKey;
    const std::string currentEndpoint = current.Endpoint.value_or(std::string(Settings::DefaultEndpoint));

    std::optional<std::string> key;
    std::optional<std::string> endpoint;
    if (ApiKey || Endpoint || DefaultOutput || Console::IsInputRedirected()) {
        key = ApiKey ? ApiKey : existingKey;
        endpoint = Endpoint.value_or(currentEndpoint);
    } else {
        Console::Out().WriteLine("You can find your API key at " + std::string(Settings::ApiKeyPageUrl));
        // No answer (Ctrl+C, or nothing typed and nothing stored): leave everything as it was.
        key = PromptOrUse("API key", std::nullopt, existingKey, PromptKind::Secret);
        if (!key) return 130;
        endpoint = PromptOrUse("Endpoint", std::nullopt, currentEndpoint, PromptKind::Address);
        if (!endpoint) return 130;
    }

    if (!key || IsBlank(*key)) key = existingKey;
    const std::optional<std::string> finalEndpoint = IsBlank(*endpoint) ? current.Endpoint : endpoint;
    const std::optional<std::string> output =
        DefaultOutput && !IsBlank(*DefaultOutput) ? DefaultOutput : current.Output;

    // The key the profile file is to hold; unchanged when there is no key at all.
    std::optional<std::optional<std::string>> fileKey;
    if (key) {
        if (!store.IsAvailable()) {
            WriteWarning("OS keychain not available \u2014 API key will be stored in plain text.");
            fileKey = key;
        } else if (store.Set(ServiceName, ProfileName, *key)) {
            if (!Quiet) Console::Out().WriteLine("API key saved to OS keychain.");
            fileKey = std::optional<std::string>();
        } else {
            WriteWarning("Could not save to OS keychain \u2014 storing in config file instead.");
            fileKey = key;
        }
    }

    {
        // Read again under the lock: another command may have saved a profile since. The
        // first reading has already warned of invalid sections.
        const ProfileFileLock lock(CliConfig::ConfigFile());
        CliConfig config = CliConfig::Load(CliConfig::InvalidNames::Ignore);
        CliProfile& profile = config.GetOrAdd(ProfileName);
        if (fileKey) profile.ApiKey = *fileKey;
        profile.Endpoint = finalEndpoint;
        profile.Output = output;
        config.Save();
    }
    if (!Quiet)
        Console::Out().WriteLine(
            Console::OutputText("Profile '" + ProfileName + "' saved to " + CliConfig::ConfigFile()));
    return 0;
}

// Shows the last four characters, and only for keys longer than eight. "abcdefghijkl" has twelve
// starts, so the cut is at starts[8] and gives "****ijkl"; an eight-character key gives "****"
// alone.
std::string ConfigGetAction::MaskKey(std::string_view key) {
    // Counted in characters, so that a non-ASCII key is never cut inside one.
    std::vector<std::size_t> starts;
    // DecodeUtf8 moves pos on as the loop's step, so starts holds the byte offset at which each
    // character begins.
    for (std::size_t pos = 0; pos < key.size(); Platform::Unicode::DecodeUtf8(key, pos))
        starts.push_back(pos);
    if (starts.size() <= 8) return "****";
    return "****" + std::string(key.substr(starts[starts.size() - 4]));
}

Json::Value ConfigGetAction::BuildProfileObject(std::string_view name, const CliProfile* profile,
                                                const ISecretStore& store) {
    std::optional<std::string> source;
    std::optional<std::string> shownKey;
    if (store.IsAvailable() && store.Get(ServiceName, name)) {
        source = "keychain";
    } else if (const auto fromEnvironment = Platform::Environment::Variable("KORVANE_CLI_API_KEY")) {
        source = "env";
        shownKey = MaskKey(*fromEnvironment);
    } else if (profile && profile->ApiKey) {
        source = "file";
        shownKey = MaskKey(*profile->ApiKey);
    }
    const std::optional<std::string> endpoint = profile ? profile->Endpoint : std::nullopt;
    return Json::Value::Object({
        {"profile", Json::Value::String(std::string(name))},
        {"endpoint", Json::Value::String(
                         Http::WithoutUserInfo(endpoint.value_or(std::string(Settings::DefaultEndpoint))))},
        {"apiKeyStored", Json::Value::Bool(source.has_value())},
        {"apiKeySource", OptionalText(source)},
        {"apiKey", OptionalText(shownKey)},
        {"output", OptionalText(profile ? profile->Output : std::nullopt)},
    });
}

int ConfigListAction::ExecuteAsync() {
    const CliConfig config = CliConfig::Load();
    // Having no profiles is a normal state: a hint instead of a list, and exit code 0.
    if (config.Profiles.empty()) {
        if (!Quiet)
            Console::Out().WriteLine("No profiles configured. Run 'korvane config create' to get started.");
        return 0;
    }
    const ISecretStore& store = SecretStoreFactory::Get();
    Json::Value profiles = Json::Value::Array();
    for (const auto& [name, profile] : config.Profiles)
        profiles.Push(ConfigGetAction::BuildProfileObject(name, &profile, store));
    // The column list leaves out the masked apiKey, though each object carries it.
    return Output::OutputFormatter::WriteList(Json::ToCompact(profiles), OutputType,
                                              "profile|endpoint|apiKeyStored|apiKeySource|output",
                                              std::nullopt, NoColor);
}

int ConfigGetAction::ExecuteAsync() {
    const CliConfig config = CliConfig::Load();
    const ISecretStore& store = SecretStoreFactory::Get();
    // An unknown name is no error here. Find's result goes to the builder as it is, and a key from
    // the keychain or the environment can still be shown for it.
    const Json::Value profile = BuildProfileObject(ProfileName, config.Profiles.Find(ProfileName), store);
    return Output::OutputFormatter::WriteObject(Json::ToCompact(profile), OutputType, NoColor);
}

// The name is not checked against the pattern here: a terminal sees its control characters as escapes.
int ConfigDeleteAction::ExecuteAsync() {
    // Asked before the lock is taken, so that an open question does not hold up other commands. A
    // refusal ends with 2 and changes nothing.
    if (!ConfirmDestructive("Remove profile '" + ProfileName + "'?")) return 2;
    const ProfileFileLock lock(CliConfig::ConfigFile());
    CliConfig config = CliConfig::Load();
    const ISecretStore& store = SecretStoreFactory::Get();
    // Also when the file has no such profile: a key may be stored under the name all the same.
    if (store.IsAvailable()) store.Delete(ServiceName, ProfileName);
    // Nothing was erased, so the file needs no saving. The command still succeeds, because the
    // profile is absent as requested.
    if (!config.Profiles.Erase(ProfileName)) {
        if (!Quiet)
            Console::Out().WriteLine(
                Console::OutputText("Profile '" + ProfileName + "' not found in config file."));
        return 0;
    }
    // Load, erase and save happen under one lock; otherwise a profile saved by another command in
    // between would be lost.
    config.Save();
    if (!Quiet) Console::Out().WriteLine(Console::OutputText("Profile '" + ProfileName + "' removed."));
    return 0;
}

int ConfigResetAction::ExecuteAsync() {
    if (!ConfirmDestructive("Delete all profiles and credentials?")) return 2;
    const ProfileFileLock lock(CliConfig::ConfigFile());
    const CliConfig config = CliConfig::Load();
    const ISecretStore& store = SecretStoreFactory::Get();
    if (store.IsAvailable())
        for (const auto& [name, profile] : config.Profiles) store.Delete(ServiceName, name);
    const std::string file = CliConfig::ConfigFile();
    const std::optional<Platform::Files::FileFacts> link = Platform::Files::FactsOf(file, false);
    const std::optional<Platform::Files::FileFacts> named = Platform::Files::FactsOf(file, true);
    const std::optional<std::string> target = Platform::Files::RealPath(file);
    const std::filesystem::path path = Platform::Files::FromUtf8(file);
    if (link && link->link && named && named->regular && target) {
        // A linked profile file (kept with other dot-files) holds the keys in the file it names:
        // removing the link alone would leave them there. That file is emptied and the link
        // kept, as a save keeps it.
        CliConfig().Save(file);
        if (!Quiet)
            Console::Out().WriteLine(
                Console::OutputText("Emptied " + *target + ", the file " + file + " links to"));
    } else if (!std::filesystem::is_directory(path) && std::filesystem::remove(path) && !Quiet) {
        // A folder of that name is no profile file, and not ours to remove.
        Console::Out().WriteLine(Console::OutputText("Deleted " + file));
    }
    if (!Quiet) Console::Out().WriteLine("All profiles and credentials have been removed.");
    return 0;
}

}  // namespace Korvane::Cli::Actions
