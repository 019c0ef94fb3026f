/*
 * Supplies the operating system's name, its release and the folder for temporary files; a failed
 * system query gives an empty string, not an error.
 */
#include "Korvane.Cli/platform/SystemFacts.h"

#include <sys/utsname.h>

#include <optional>

#include "Korvane.Cli/platform/Environment.h"

namespace Korvane::Cli::Platform::SystemFacts {

std::string OsName() {
#if defined(__APPLE__)
    return "macOS";
#elif defined(__linux__)
    return "Linux";
#else
    utsname system{};
    if (uname(&system) != 0) return {};
    return system.sysname;
#endif
}

std::string OsRelease() {
    utsname system{};
    if (uname(&system) != 0) return {};
    return system.release;
}

std::string TempFolder() {
    const std::optional<std::string> folder = Environment::Variable("TMPDIR");
    std::string path = folder && !folder->empty() ? *folder : "/tmp/";
    // `back` needs a non-empty path, which the fallback guarantees; "/var/tmp" becomes
    // "/var/tmp/".
    if (path.back() != '/') path += '/';
    return path;
}

}  // namespace Korvane::Cli::Platform::SystemFacts
