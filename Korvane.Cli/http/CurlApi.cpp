#include "Korvane.Cli/http/CurlApi.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Korvane.Cli/platform/SharedLibrary.h"

namespace Korvane::Cli::Http {

namespace {

constexpr const char* LibraryName = "libcurl.so.4";

std::runtime_error LoadError(const std::string& why) {
    return std::runtime_error(std::string("The HTTPS library ") + LibraryName + " " + why);
}

CurlApi Load() {
    static Platform::SharedLibrary library(LibraryName);
    if (!library.IsLoaded()) throw LoadError("could not be loaded: " + library.Error());
    auto need = [](const char* name, auto*& function) {
        if (!library.Resolve(name, function)) throw LoadError("is unusable: " + library.Error());
    };
    CurlApi api{};
    need("curl_global_init", api.global_init);
    need("curl_easy_init", api.easy_init);
    need("curl_easy_setopt", api.easy_setopt);
    need("curl_easy_perform", api.easy_perform);
    need("curl_easy_getinfo", api.easy_getinfo);
    need("curl_easy_cleanup", api.easy_cleanup);
    need("curl_easy_strerror", api.easy_strerror);
    need("curl_slist_append", api.slist_append);
    need("curl_slist_free_all", api.slist_free_all);
    need("curl_url", api.url);
    need("curl_url_dup", api.url_dup);
    need("curl_url_set", api.url_set);
    need("curl_url_get", api.url_get);
    need("curl_url_cleanup", api.url_cleanup);
    need("curl_free", api.free);
    if (api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw LoadError("failed to initialise.");
    return api;
}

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
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        SetOption(curl, CURLOPT_CAINFO, caFile);
}

const CurlApi& Curl() {
    // A load that throws is tried again on the next call.
    static const CurlApi api = Load();
    return api;
}

}  // namespace Korvane::Cli::Http
