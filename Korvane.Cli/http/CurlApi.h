#pragma once

// Only libcurl's types and constants come from its header: the functions are reached through
// a table, filled from the library loaded at run time on Linux (linking it costs every start of
// the program several milliseconds) and from the linked library on Windows.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <stdexcept>
#include <string>

#include "Korvane.Cli/platform/CancellationToken.h"

namespace Korvane::Cli::Http {

// The libcurl functions the program calls, each named without its "curl_" prefix.
// clang-format off
#define KORVANE_CURL_FUNCTIONS(X)                                                            \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_perform) X(easy_getinfo)               \
    X(easy_cleanup) X(easy_strerror) X(slist_append) X(slist_free_all) X(url) X(url_dup)     \
    X(url_set) X(url_get) X(url_cleanup) X(free)
// clang-format on

struct CurlApi {
#define KORVANE_CURL_MEMBER(name) decltype(&::curl_##name) name;
    KORVANE_CURL_FUNCTIONS(KORVANE_CURL_MEMBER)
#undef KORVANE_CURL_MEMBER
};

// The table, filled on the first call and libcurl initialised; afterwards the same table.
// Throws std::runtime_error naming what is missing when the library or one of its functions
// cannot be found.
const CurlApi& Curl();

// This build's way of filling the table (CurlLoaded.cpp or CurlLinked.cpp); throws as `Curl`.
CurlApi ResolveCurlApi();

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
