#include <shlobj.h>
#include <windows.h>

#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Files.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform::Files {

// The user's profile folder: USERPROFILE, as Windows sets it for every session, else the folder
// the shell knows for the user, as the POSIX side falls back on the account's home folder. Apart
// from the rest of the files, so that a check of the files needs no environment.
std::string HomeFolder() {
    if (auto profile = Environment::Variable("USERPROFILE"); profile && !profile->empty()) return *profile;
    wchar_t folder[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return {};
    return WideText::ToUtf8(folder);
}

}  // namespace Korvane::Cli::Platform::Files
