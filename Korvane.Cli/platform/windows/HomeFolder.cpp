#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Files.h"

namespace Korvane::Cli::Platform::Files {

// The user's profile folder, as Windows sets it for every session. Apart from the rest of the
// files, so that a check of the files needs no environment.
std::string HomeFolder() {
    return Environment::Variable("USERPROFILE").value_or("");
}

}  // namespace Korvane::Cli::Platform::Files
