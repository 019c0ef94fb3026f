#pragma once

// libcurl is loaded at run time (linking it costs every start of the program several
// milliseconds), so only its types and constants come from its header.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <stdexcept>
#include <string>

#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Http {

// The libcurl functions the program calls.
struct CurlApi {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_dup) url_dup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_free) free;
};

// Loads "libcurl.so.4" and initialises it on the first call; afterwards answers the same
// table. Throws std::runtime_error naming what is missing when the library or one of its
// functions cannot be found.
const CurlApi& Curl();

// Sets one option of an easy handle; throws std::runtime_error when libcurl refuses it.
template <class T>
void SetOption(void* curl, CURLoption option, T value) {
    const CURLcode code = Curl().easy_setopt(curl, option, value);
    if (code != CURLE_OK)
        throw std::runtime_error("The HTTPS library refused a setting (option " + std::to_string(option) +
                                 "): " + Curl().easy_strerror(code));
}

// What every request of the program uses: http and https only, no signals, reads of 256 KiB, every content
// coding libcurl decodes, and TLS certificates verified (against SSL_CERT_FILE when set).
void ApplyTransferDefaults(void* curl);

// Makes every transfer of the handle end (CURLE_ABORTED_BY_CALLBACK) soon after the token is
// cancelled; the token must outlive the handle's transfers.
void AbortWhenCancelled(void* curl, const Platform::CancellationToken& token);

}  // namespace Korvane::Cli::Http
