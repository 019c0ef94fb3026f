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
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    // A longer folder: the answer is the size it needs.
    if (length > buffer.size()) {
        buffer.resize(length);
        length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    if (length == 0 || length > buffer.size()) return {};
    std::string path = WideText::ToUtf8(std::wstring_view(buffer.data(), length));
    if (path.back() != '\\') path += '\\';
    return path;
}

}  // namespace Korvane::Cli::Platform::SystemFacts
