/*
 * Builds the message, such as "API error 404: gone", in the base class before the body is moved
 * away.
 */
#include "Korvane.Cli/http/KorvaneApiException.h"

#include <string>

namespace Korvane::Cli::Http {

KorvaneApiException::KorvaneApiException(int statusCode, std::string responseBody)
    : std::runtime_error("API error " + std::to_string(statusCode) + ": " + responseBody),
      statusCode_(statusCode),
      responseBody_(std::move(responseBody)) {}

}  // namespace Korvane::Cli::Http
