#pragma once

#ifdef _WIN32

#include <cstdint>

// The Credential Manager functions of advapi32 and the record they take (CREDENTIALW), declared
// here rather than taken from the Windows headers. DWORD is 32-bit on Windows; BOOL is int.
namespace Korvane::Cli::Config::Keychain::WindowsCredentials {

constexpr unsigned long TypeGeneric = 1;
constexpr std::uint32_t PersistLocalMachine = 2;

struct FileTime {
    std::uint32_t low;
    std::uint32_t high;
};

struct Credential {
    std::uint32_t flags;
    std::uint32_t type;
    wchar_t* targetName;
    wchar_t* comment;
    FileTime lastWritten;
    std::uint32_t blobSize;
    unsigned char* blob;
    std::uint32_t persist;
    std::uint32_t attributeCount;
    void* attributes;
    wchar_t* targetAlias;
    wchar_t* userName;
};

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

}  // namespace Korvane::Cli::Config::Keychain::WindowsCredentials

extern "C" {
__declspec(dllimport) int __stdcall CredReadW(
    const wchar_t* targetName, unsigned long type, unsigned long flags,
    Korvane::Cli::Config::Keychain::WindowsCredentials::Credential** out);
__declspec(dllimport) int __stdcall CredWriteW(
    const Korvane::Cli::Config::Keychain::WindowsCredentials::Credential* credential, unsigned long flags);
__declspec(dllimport) int __stdcall CredDeleteW(const wchar_t* targetName, unsigned long type,
                                                unsigned long flags);
__declspec(dllimport) void __stdcall CredFree(void* buffer);
}

#endif
