#include "Korvane.Cli/http/CurlApi.h"

namespace Korvane::Cli::Http {

CurlApi ResolveCurlApi() {
    CurlApi api{};
#define KORVANE_CURL_LINK(name) api.name = &::curl_##name;
    KORVANE_CURL_FUNCTIONS(KORVANE_CURL_LINK)
#undef KORVANE_CURL_LINK
    return api;
}

}  // namespace Korvane::Cli::Http
