#include "Korvane.Cli/http/CurlApi.h"

#include <stdexcept>
#include <string>

#include "Korvane.Cli/platform/Environment.h"

namespace Korvane::Cli::Http {

namespace {

int OnProgress(void* token, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Platform::CancellationToken*>(token)->IsCancellationRequested() ? 1 : 0;
}

}  // namespace

void AbortWhenCancelled(void* curl, const Platform::CancellationToken& token) {
    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    SetOption(curl, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(&token)));
}

void ApplyTransferDefaults(void* curl) {
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    // Room for a whole page of a list in one read: a sixteenth of the calls into the system
    // that libcurl's 16 KiB take for a large body.
    SetOption(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    SetOption(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate, br, zstd");
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The OpenSSL convention, so that a TLS-inspecting proxy's own authority can be trusted.
    if (const auto caFile = Platform::Environment::Variable("SSL_CERT_FILE"); caFile && !caFile->empty())
        SetOption(curl, CURLOPT_CAINFO, caFile->c_str());
}

const CurlApi& Curl() {
    // A load that throws is tried again on the next call.
    static const CurlApi api = [] {
        CurlApi resolved = ResolveCurlApi();
        if (resolved.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("The HTTPS library failed to initialise.");
        return resolved;
    }();
    return api;
}

}  // namespace Korvane::Cli::Http
