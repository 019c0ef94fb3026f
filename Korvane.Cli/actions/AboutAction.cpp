/*
 * Gathers facts about the program and the machine into one JSON object and prints it in the chosen
 * output form. The version helpers are plain text functions that get their input as arguments; one
 * overload feeds in the build's own values. The clock is read once and formatted twice.
 */
#include "Korvane.Cli/actions/AboutAction.h"

#include <ctime>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/CliConfig.h"
#include "Korvane.Cli/config/keychain/SecretStoreFactory.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/LocalTime.h"
#include "Korvane.Cli/platform/SystemFacts.h"

namespace Korvane::Cli::Actions {

namespace {

// The run's local date and time, read once: the date-time text and the rights line's year
// must not straddle a midnight.
std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    Platform::ToLocalTime(now, local);
    return local;
}

// The buffer has to hold the text and its closing null. The longer format in use gives 19
// characters, as in "2026-01-31 09:05:07". If a text did not fit, strftime would return 0 and the
// result would be empty.
std::string Formatted(const std::tm& time, const char* format) {
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

}  // namespace

std::string AboutAction::GetVersion() {
    return GetVersion(KORVANE_INFORMATIONAL_VERSION, KORVANE_NUMERIC_VERSION);
}

std::string AboutAction::GetVersion(std::string_view informationalVersion, std::string_view numericVersion) {
    // Without a "+", find() gives npos and substr() takes the whole text, so "1.0.4+abc" and
    // "1.0.4" both give "1.0.4".
    if (!informationalVersion.empty())
        return std::string(informationalVersion.substr(0, informationalVersion.find('+')));
    if (!numericVersion.empty()) {
        // major.minor.build: everything before the third dot.
        std::size_t dot = 0;
        for (int field = 0; field < 3 && dot != std::string_view::npos; ++field)
            dot = numericVersion.find('.', field == 0 ? 0 : dot + 1);
        return std::string(numericVersion.substr(0, dot));
    }
    return "0.0.0";
}

std::string AboutAction::OsVersion(std::string_view release) {
    std::string version;
    int fields = 0;
    // A field has to start with a digit: "10.x" gives "10", then the loop ends at the x.
    for (std::size_t pos = 0;
         fields < 4 && pos < release.size() && release[pos] >= '0' && release[pos] <= '9';) {
        const std::size_t end = release.find_first_not_of("0123456789", pos);
        if (fields > 0) version += '.';
        version.append(release.substr(pos, end - pos));
        ++fields;
        // npos is tested first, since it is no valid index into release.
        if (end == std::string_view::npos || release[end] != '.') break;
        pos = end + 1;
    }
    // Pads to two fields: "10" becomes "10.0", and a release without a leading digit becomes
    // "0.0".
    for (; fields < 2; ++fields) version += fields == 0 ? "0" : ".0";
    return version;
}

int AboutAction::ExecuteAsync() {
    const std::tm now = LocalNow();
    const Json::Value about = Json::Value::Object({
        {"name", Json::Value::String("Korvane CLI")},
        {"version", Json::Value::String(GetVersion())},
        {"configFile", Json::Value::String(Config::CliConfig::ConfigFile())},
        {"keychain",
         Json::Value::String(std::string(Config::Keychain::SecretStoreFactory::Get().DisplayName()))},
        {"os", Json::Value::String(Platform::SystemFacts::OsName())},
        {"osVersion", Json::Value::String(OsVersion(Platform::SystemFacts::OsRelease()))},
        {"tempPath", Json::Value::String(Platform::SystemFacts::TempFolder())},
        {"dateTime", Json::Value::String(Formatted(now, "%Y-%m-%d %H:%M:%S"))},
        {"website", Json::Value::String(std::string(Settings::WebsiteUrl))},
        {"copyright", Json::Value::String("Copyright \u00a9 " + Formatted(now, "%Y") + " Korvane")},
    });
    return Output::OutputFormatter::WriteObject(Json::ToCompact(about), OutputType, NoColor);
}

}  // namespace Korvane::Cli::Actions
