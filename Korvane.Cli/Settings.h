#pragma once

#include <cstddef>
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
// The most a response body may hold once decoded (and all pages of a listing together), so
// that a compressed bomb or an endless body ends in an error instead of exhausting memory.
inline constexpr std::size_t MaxResponseBytes = std::size_t{1} << 30;
// The most an input file or standard input may hold: what a response may, so that an endless
// input ends in an error instead of exhausting memory.
inline constexpr std::size_t MaxInputBytes = MaxResponseBytes;

}  // namespace Korvane::Cli::Settings
