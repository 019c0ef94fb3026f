#include "Korvane.Cli/platform/Environment.h"

#include <stdlib.h>

namespace Korvane::Cli::Platform::Environment {

std::vector<std::string> Arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::optional<std::string> Variable(const std::string& name) {
    const char* value = ::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

void SetVariableIfUnset(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 0);
}

}  // namespace Korvane::Cli::Platform::Environment
