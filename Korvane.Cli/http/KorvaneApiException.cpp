#include "Korvane.Cli/http/KorvaneApiException.h"

#include "Korvane.Cli/http/Decimal.h"

namespace Korvane::Cli::Http {

KorvaneApiException::KorvaneApiException(int statusCode, std::string responseBody)
    : std::runtime_error("API error " + Decimal(statusCode) + ": " + responseBody),
      statusCode_(statusCode),
      responseBody_(std::move(responseBody)) {}

}  // namespace Korvane::Cli::Http
