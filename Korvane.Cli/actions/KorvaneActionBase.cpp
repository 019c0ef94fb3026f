#include "Korvane.Cli/actions/KorvaneActionBase.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/CliConfig.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/input/ToonReader.h"
#include "Korvane.Cli/input/YamlToJson.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

namespace {

bool EndsWithIgnoreAsciiCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

std::string ReadTextFile(const std::string& path) {
    Platform::Files::ReadableFile file;
    std::string text;
    int error = file.Open(path);
    if (error == 0) error = file.ReadToEnd(text, Settings::MaxInputBytes);
    if (error == EFBIG)
        throw std::runtime_error(path + ": more than " + std::to_string(Settings::MaxInputBytes) + " bytes");
    if (error != 0) throw std::runtime_error(path + ": " + std::strerror(error));
    if (text.starts_with(Platform::Unicode::Utf8ByteOrderMark))
        text.erase(0, Platform::Unicode::Utf8ByteOrderMark.size());
    return text;
}

// The input file as JSON text: "-" is standard input taken as it is; YAML and TOON files
// are converted by their ending; anything else is taken as JSON text.
std::string ReadInput(const std::string& path) {
    if (path == "-") return Platform::Console::ReadToEnd(Settings::MaxInputBytes);
    std::string text = ReadTextFile(path);
    if (EndsWithIgnoreAsciiCase(path, ".yaml") || EndsWithIgnoreAsciiCase(path, ".yml"))
        return KorvaneActionBase::YamlToJson(text);
    if (EndsWithIgnoreAsciiCase(path, ".toon")) return Input::ToonReader::ToJson(text);
    return text;
}

}  // namespace

KorvaneActionBase::KorvaneActionBase() : ProfileName("default"), Endpoint(Settings::DefaultEndpoint) {}

KorvaneActionBase::~KorvaneActionBase() = default;

std::string KorvaneActionBase::YamlToJson(std::string_view text) {
    return Input::YamlToJson(text);
}

bool KorvaneActionBase::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;

    ProfileName = parseResult.GetText(Setup::ProfileOption)
                      .value_or(Platform::Environment::Variable("KORVANE_CLI_PROFILE").value_or("default"));
    Config::CliConfig config = Config::CliConfig::Load();
    const Config::CliProfile& profile = config.GetOrAdd(ProfileName);
    Config::Keychain::ISecretStore& store = Config::Keychain::SecretStoreFactory::Get();

    if (auto endpoint = parseResult.GetText(Setup::EndpointOption)) {
        Endpoint = *endpoint;
    } else if (auto fromEnvironment = Platform::Environment::Variable("KORVANE_CLI_ENDPOINT")) {
        Endpoint = *fromEnvironment;
    } else if (profile.Endpoint) {
        Endpoint = *profile.Endpoint;
    }

    if (auto key = parseResult.GetText(Setup::ApiKeyOption)) {
        ApiKey = *key;
    } else if (auto fromEnvironment = Platform::Environment::Variable("KORVANE_CLI_API_KEY")) {
        ApiKey = *fromEnvironment;
    } else if (auto stored =
                   store.IsAvailable() ? store.Get(Settings::ServiceName, ProfileName) : std::nullopt) {
        ApiKey = *stored;
    } else {
        ApiKey = profile.ApiKey.value_or("");
    }

    // A profile's own output counts only when neither the command line nor the environment chose one.
    Output::OutputType profileOutput;
    if (!OutputExplicit && !Platform::Environment::Variable("KORVANE_CLI_OUTPUT") && profile.Output &&
        TryParseOutputType(profile.Output, profileOutput))
        OutputType = profileOutput;

    const std::optional<std::string> file = parseResult.GetText(Setup::FileOption);
    if (!file) return true;
    try {
        InputJson = ReadInput(*file);
    } catch (const std::exception& error) {
        EmitError("input_error", std::nullopt, std::string("Cannot read input file: ") + error.what(),
                  "Provide a readable .json, .yaml or .toon file, or '-' to read from stdin.", std::nullopt);
        return false;
    }
    return true;
}

bool KorvaneActionBase::ValidateArgs(const ParseResult&) {
    if (Platform::Unicode::Trim(ApiKey).empty()) {
        WriteNoConfig(ProfileName);
        return false;
    }
    return true;
}

bool KorvaneActionBase::CreateResources() {
    client_ = std::make_unique<Http::KorvaneHttpClient>(Endpoint, ApiKey, CancellationToken);
    client_->SetVerbose(verbose_);
    client_->SetNoColor(NoColor);
    return true;
}

void KorvaneActionBase::DisposeResources() {
    if (client_) client_->Dispose();
}

}  // namespace Korvane::Cli::Actions
