#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Http {

// A client for a public web API outside the service (the release check): it sends no API key,
// logs nothing and reads a bounded body. One GET at a time, blocking until the whole response
// has arrived; redirects are followed (at most MaxRedirects, never from HTTPS to HTTP).
// Failures: KorvaneApiException for a status outside 200 to 299, NetworkException when no
// usable response arrived (a body over the limit included), Platform::OperationCanceledException
// when the time limit ran out or the token was cancelled.
class PublicHttpClient {
  public:
    static constexpr std::size_t MaxBodyBytes = std::size_t{4} << 20;
    static constexpr long MaxRedirects = 50;

    // Throws std::runtime_error when libcurl is missing.
    PublicHttpClient(std::string baseUrl, std::string_view userAgent, Platform::CancellationToken token,
                     std::chrono::milliseconds timeout);
    ~PublicHttpClient();
    PublicHttpClient(const PublicHttpClient&) = delete;
    PublicHttpClient& operator=(const PublicHttpClient&) = delete;

    // The body as text (see DecodeBody). `path` is appended to the base address
    // ("/repos/o/r/releases/latest").
    std::string GetAsync(std::string_view path);

  private:
    std::string baseUrl_;
    Platform::CancellationToken token_;
    void* curl_ = nullptr;
};

}  // namespace Korvane::Cli::Http
