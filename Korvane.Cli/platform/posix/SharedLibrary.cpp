#include "Korvane.Cli/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace Korvane::Cli::Platform {

namespace {

std::string LastLoaderError(const std::string& fallback) {
    const char* message = dlerror();
    return message ? message : fallback;
}

}  // namespace

// Functions are bound when first called, as for a library linked in: binding every function of
// libcurl's thirty libraries at once cost a small request about a seventh of its instructions.
// A library or a dependency that is missing still fails here.
SharedLibrary::SharedLibrary(const std::string& name)
    : handle_(dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
    if (!handle_) error_ = LastLoaderError("cannot load " + name);
}

void* SharedLibrary::Find(const char* name) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) error_ = LastLoaderError(std::string("undefined symbol: ") + name);
    return address;
}

}  // namespace Korvane::Cli::Platform
