#include "Korvane.Cli/platform/SystemFacts.h"

#include <windows.h>

#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform::SystemFacts {

std::string OsName() {
    return "Windows";
}

// From ntdll's RtlGetVersion: GetVersionExW answers what the program's manifest claims to know,
// not the system's own version.
std::string OsRelease() {
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get =
        ntdll ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get || get(&info) != 0) return {};
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}

std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return {};
    std::string path = WideText::ToUtf8(std::wstring_view(buffer, length));
    if (path.empty() || path.back() != '\\') path += '\\';
    return path;
}

}  // namespace Korvane::Cli::Platform::SystemFacts
