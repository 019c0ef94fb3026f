/*
 * Opens a library with dlopen and looks up its functions with dlsym, keeping the loader's message
 * when either fails.
 */
#include "Korvane.Cli/platform/SharedLibrary.h"

#include <dlfcn.h>

namespace Korvane::Cli::Platform {

namespace {

std::string LastLoaderError(const std::string& fallback) {
    const char* message = dlerror();
    return message ? message : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& name) : handle_(dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) error_ = LastLoaderError("cannot load " + name);
}

void* SharedLibrary::Find(const char* name) {
    if (!handle_) return nullptr;
    // Clears any older error, so that the message read after a failed lookup is about this one.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) error_ = LastLoaderError(std::string("undefined symbol: ") + name);
    return address;
}

}  // namespace Korvane::Cli::Platform
