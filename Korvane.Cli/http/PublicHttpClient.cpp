#include "Korvane.Cli/http/PublicHttpClient.h"

#include "Korvane.Cli/http/CurlApi.h"
#include "Korvane.Cli/http/KorvaneApiException.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/http/NetworkException.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Http {

namespace {

// Refuses (ends the transfer with a write error) once the body would pass the limit.
size_t OnBoundedBody(char* data, size_t size, size_t count, void* body) {
    auto& text = *static_cast<std::string*>(body);
    // Returning fewer bytes than were delivered makes libcurl fail the transfer, which GetAsync
    // reports as a NetworkException. A body of exactly 4,194,304 bytes still passes; one byte more
    // does not.
    if (text.size() + size * count > PublicHttpClient::MaxBodyBytes) return 0;
    text.append(data, size * count);
    return size * count;
}

}  // namespace

PublicHttpClient::PublicHttpClient(std::string baseUrl, std::string_view userAgent,
                                   Platform::CancellationToken token, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl)), token_(std::move(token)) {
    while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
    curl_ = Curl().easy_init();
    if (!curl_) throw std::runtime_error("The HTTPS library could not create a connection handle.");
    try {
        ApplyTransferDefaults(curl_);
        SetOption(curl_, CURLOPT_USERAGENT, std::string(userAgent).c_str());
        SetOption(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        SetOption(curl_, CURLOPT_WRITEFUNCTION, &OnBoundedBody);
        // A moved document is still found, but through a bounded chain and never over plain
        // HTTP once the address asked for HTTPS.
        SetOption(curl_, CURLOPT_FOLLOWLOCATION, 1L);
        SetOption(curl_, CURLOPT_MAXREDIRS, MaxRedirects);
        if (Platform::Unicode::EqualsIgnoreCase(std::string_view(baseUrl_).substr(0, 6), "https:"))
            SetOption(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        AbortWhenCancelled(curl_, token_);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the handle has to
        // be released here.
        Curl().easy_cleanup(curl_);
        throw;
    }
}

PublicHttpClient::~PublicHttpClient() {
    Curl().easy_cleanup(curl_);
}

std::string PublicHttpClient::GetAsync(std::string_view path) {
    std::string body;
    SetOption(curl_, CURLOPT_URL, (baseUrl_ + std::string(path)).c_str());
    SetOption(curl_, CURLOPT_WRITEDATA, static_cast<void*>(&body));
    const CURLcode code = Curl().easy_perform(curl_);
    if (code == CURLE_ABORTED_BY_CALLBACK || code == CURLE_OPERATION_TIMEDOUT)
        throw Platform::OperationCanceledException("The operation was canceled.");
    if (code != CURLE_OK) throw NetworkException(Curl().easy_strerror(code));
    long status = 0;
    Curl().easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) throw KorvaneApiException(static_cast<int>(status), std::move(body));
    const char* contentType = nullptr;
    Curl().easy_getinfo(curl_, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodeBody(std::move(body), 0, contentType ? contentType : "");
}

}  // namespace Korvane::Cli::Http
