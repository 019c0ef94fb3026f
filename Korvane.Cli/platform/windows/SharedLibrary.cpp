#include "Korvane.Cli/platform/SharedLibrary.h"

#include <windows.h>

#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform {

namespace {

// The system's text for the calling thread's last error, after `what`.
std::string LastLoaderError(const std::string& what) {
    const DWORD error = GetLastError();
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text =
        length != 0 ? WideText::ToUtf8(std::wstring_view(message, length)) : "error " + std::to_string(error);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return what + ": " + text;
}

// A bare name is looked for in the program's folder and the system's, never in the working
// folder, where anyone who can write there could plant a library of that name.
void* Load(const std::string& name) {
    const std::wstring wide = WideText::FromUtf8(name);
    const bool path = name.find_first_of("/\\") != std::string::npos;
    return LoadLibraryExW(wide.c_str(), nullptr, path ? 0 : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& name) : handle_(Load(name)) {
    if (!handle_) error_ = LastLoaderError("cannot load " + name);
}

void* SharedLibrary::Find(const char* name) {
    if (!handle_) return nullptr;
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    if (!address) error_ = LastLoaderError(std::string("undefined symbol: ") + name);
    return address;
}

}  // namespace Korvane::Cli::Platform
