#include <stdexcept>
#include <string>

#include "Korvane.Cli/http/CurlApi.h"
#include "Korvane.Cli/platform/SharedLibrary.h"

namespace Korvane::Cli::Http {

namespace {

constexpr const char* LibraryName = "libcurl.so.4";

std::runtime_error LoadError(const std::string& why) {
    return std::runtime_error(std::string("The HTTPS library ") + LibraryName + " " + why);
}

}  // namespace

CurlApi ResolveCurlApi() {
    static Platform::SharedLibrary library(LibraryName);
    if (!library.IsLoaded()) throw LoadError("could not be loaded: " + library.Error());
    CurlApi api{};
#define KORVANE_CURL_RESOLVE(name) \
    if (!library.Resolve("curl_" #name, api.name)) throw LoadError("is unusable: " + library.Error());
    KORVANE_CURL_FUNCTIONS(KORVANE_CURL_RESOLVE)
#undef KORVANE_CURL_RESOLVE
    return api;
}

}  // namespace Korvane::Cli::Http
