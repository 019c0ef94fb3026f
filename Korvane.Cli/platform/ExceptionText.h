#pragma once

#include <exception>
#include <string>

namespace Korvane::Cli::Platform {

// The full text of a failure for a person to read: the exception's type, then its message
// ("Korvane::Cli::Http::KorvaneApiException: API error 404: ...").
std::string DescribeException(const std::exception& error);

}  // namespace Korvane::Cli::Platform
