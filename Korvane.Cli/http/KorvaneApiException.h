#pragma once

#include <stdexcept>
#include <string>

namespace Korvane::Cli::Http {

// The service answered with a status outside 200 to 299.
class KorvaneApiException : public std::runtime_error {
  public:
    KorvaneApiException(int statusCode, std::string responseBody);

    int StatusCode() const { return statusCode_; }
    // The whole body as read; empty when the response had none.
    const std::string& ResponseBody() const { return responseBody_; }

  private:
    int statusCode_;
    std::string responseBody_;
};

}  // namespace Korvane::Cli::Http
