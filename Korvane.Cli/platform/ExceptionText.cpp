/*
 * Puts an exception's dynamic type name, demangled where possible, before its message.
 */
#include "Korvane.Cli/platform/ExceptionText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace Korvane::Cli::Platform {

std::string DescribeException(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // A name that cannot be demangled is shown raw.
    std::string text = status == 0 && demangled ? demangled.get() : mangled;
    text += ": ";
    text += error.what();
    return text;
}

}  // namespace Korvane::Cli::Platform
