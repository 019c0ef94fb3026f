#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Korvane::Cli::Platform {

// Standard Base64 of the bytes, with "=" padding.
std::string EncodeBase64(std::string_view bytes);

// Standard Base64 with "=" padding only in the last group; blanks, tabs and line breaks are
// skipped. None when the text is not Base64.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace Korvane::Cli::Platform
