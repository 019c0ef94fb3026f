/*
 * Keeps secrets as generic credentials in the Windows Credential Manager, in Windows builds only.
 * Get, Set and Delete all build the entry's name through TargetName, so they address the same
 * credential. A secret is stored as UTF-16 bytes and turned back into UTF-8 when read.
 */
#ifdef _WIN32

#include "Korvane.Cli/config/keychain/WindowsSecretStore.h"

#include <cstring>
#include <string>

#include "Korvane.Cli/config/keychain/WindowsCredentialApi.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

namespace Credentials = WindowsCredentials;

std::u16string TargetName(std::string_view service, std::string_view account) {
    // Service "a" and account "b" give "a:b"; entries already stored are found only while this
    // form stays the same.
    return Platform::Unicode::ToUtf16(std::string(service) + ":" + std::string(account));
}

// Borrows the text's buffer. A temporary passed here lives until the end of the full expression,
// which covers the API call around it.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

std::optional<std::string> WindowsSecretStore::Get(std::string_view service, std::string_view account) const {
    Credentials::Credential* credential = nullptr;
    if (!CredReadW(Wide(TargetName(service, account)), Credentials::TypeGeneric, 0, &credential))
        return std::nullopt;
    std::optional<std::string> secret;
    if (credential->blob && credential->blobSize >= sizeof(char16_t)) {
        // The blob size counts bytes, so 7 bytes give 3 units and the odd last byte is dropped.
        std::u16string units(credential->blobSize / sizeof(char16_t), u'\0');
        std::memcpy(units.data(), credential->blob, units.size() * sizeof(char16_t));
        secret = Platform::Unicode::FromUtf16(units);
    }
    // Frees the record only after the secret has been copied out of it.
    CredFree(credential);
    return secret;
}

bool WindowsSecretStore::Set(std::string_view service, std::string_view account,
                             std::string_view secret) const {
    const std::u16string target = TargetName(service, account);
    const std::u16string user = Platform::Unicode::ToUtf16(account);
    std::u16string blob = Platform::Unicode::ToUtf16(secret);
    Credentials::Credential credential{};
    credential.type = Credentials::TypeGeneric;
    credential.targetName = const_cast<wchar_t*>(Wide(target));
    credential.userName = const_cast<wchar_t*>(Wide(user));
    credential.blobSize = static_cast<std::uint32_t>(blob.size() * sizeof(char16_t));
    credential.blob = blob.empty() ? nullptr : reinterpret_cast<unsigned char*>(blob.data());
    credential.persist = Credentials::PersistLocalMachine;
    return CredWriteW(&credential, 0) != 0;
}

void WindowsSecretStore::Delete(std::string_view service, std::string_view account) const {
    CredDeleteW(Wide(TargetName(service, account)), Credentials::TypeGeneric, 0);
}

}  // namespace Korvane::Cli::Config::Keychain

#endif
