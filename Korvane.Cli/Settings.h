#pragma once

#include <string_view>

// Fixed addresses of the service and its maker, in one place.
namespace Korvane::Cli::Settings {

inline constexpr std::string_view DefaultEndpoint = "https://api.korvane.com";
inline constexpr std::string_view ApiKeyPageUrl = "https://app.korvane.com/go/settings/apis";
inline constexpr std::string_view WebsiteUrl = "https://www.korvane.com";
// The public GitHub REST API, where `version --check` finds the latest release.
inline constexpr std::string_view ReleaseApiUrl = "https://api.github.com";
// The name under which every API key is kept in the operating system's secret store.
inline constexpr std::string_view ServiceName = "com.korvane.cli";

}  // namespace Korvane::Cli::Settings
