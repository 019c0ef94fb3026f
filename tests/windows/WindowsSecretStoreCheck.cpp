// The Windows Credential Manager store against real credential functions: a Windows program of
// the store's sources alone, run by tests/e2e/windows-credential-store.sh under Wine. Prints one
// line per failed check and ends with 1 when any failed.
// "read ACCOUNT" instead prints the key stored for the account, or "none": the tests of
// korvane.exe look with it at what the program stored.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/config/keychain/WindowsCredentialApi.h"
#include "Korvane.Cli/config/keychain/WindowsSecretStore.h"
#include "Korvane.Cli/platform/Unicode.h"

using namespace Korvane::Cli::Config::Keychain;
namespace Unicode = Korvane::Cli::Platform::Unicode;
namespace Credentials = WindowsCredentials;

namespace {

// Used both for calls to the store and for the targets built by hand below, so both sides address
// the same credential.
const std::string Service(Korvane::Cli::Settings::ServiceName);
int failures = 0;

// Records a failure and carries on, so one run shows every failed check; the count decides the
// exit code of main.
void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

// The quotes keep an empty key, shown as '', apart from an absent one, shown as none.
std::string Shown(const std::optional<std::string>& value) {
    return value ? "'" + *value + "'" : "none";
}

// Passing nullopt as the key means that nothing may be found. An empty string in the optional does
// not equal nullopt, so a store that returns "" fails such a check.
void CheckGet(const WindowsSecretStore& store, const std::string& account,
              const std::optional<std::string>& key) {
    const std::optional<std::string> got = store.Get(Service, account);
    Check(got == key, "Get " + account + ": " + Shown(got) + " instead of " + Shown(key));
}

// The cast relies on wchar_t having 16 bits, as on Windows. The pointer borrows from the argument,
// so callers keep the string in a named variable for as long as the pointer is used.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The credential as Windows keeps it: generic, target "<service>:<account>", user name the
// account, kept for the local machine, the key's UTF-16LE bytes as the blob.
void CheckLayout(const std::string& account, const std::string& key) {
    // CredReadW allocates the structure and the caller releases it with CredFree. Check never
    // returns early from this function, so once the read succeeds the release at the end is
    // reached.
    Credentials::Credential* credential = nullptr;
    const std::u16string target = Unicode::ToUtf16(Service + ":" + account);
    if (!CredReadW(Wide(target), Credentials::TypeGeneric, 0, &credential)) {
        Check(false, "CredReadW finds no credential for " + account);
        return;
    }
    const std::u16string units = Unicode::ToUtf16(key);
    Check(credential->type == Credentials::TypeGeneric, "type");
    Check(credential->persist == Credentials::PersistLocalMachine, "persistence");
    Check(credential->targetName &&
              std::u16string(reinterpret_cast<const char16_t*>(credential->targetName)) == target,
          "target name");
    Check(credential->userName &&
              Unicode::FromUtf16(reinterpret_cast<const char16_t*>(credential->userName)) == account,
          "user name");
    // The size counts bytes, two for each UTF-16 unit: "ké" has two units and needs a blob of 4.
    Check(credential->blobSize == units.size() * 2, "blob size " + std::to_string(credential->blobSize));
    // Little-endian code units, no byte-order mark, no terminating zero.
    bool sameBytes = credential->blobSize == units.size() * 2;
    // The size comparison guards the loop, since a shorter blob would be read past its end. For é,
    // U+00E9, the bytes must be E9 and then 00.
    for (std::size_t i = 0; sameBytes && i < units.size(); ++i) {
        sameBytes =
            credential->blob[2 * i] == (units[i] & 0xFF) && credential->blob[2 * i + 1] == (units[i] >> 8);
    }
    Check(sameBytes, "blob bytes");
    CredFree(credential);
}

// A credential with our target and an empty blob, as another program might leave it.
bool WriteEmptyCredential(const std::string& account) {
    const std::u16string target = Unicode::ToUtf16(Service + ":" + account);
    const std::u16string user = Unicode::ToUtf16(account);
    // Zero initialisation leaves the blob pointer null and its size 0, which is what makes the
    // credential empty.
    Credentials::Credential credential{};
    credential.type = Credentials::TypeGeneric;
    credential.targetName = const_cast<wchar_t*>(Wide(target));
    credential.userName = const_cast<wchar_t*>(Wide(user));
    credential.persist = Credentials::PersistLocalMachine;
    return CredWriteW(&credential, 0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const WindowsSecretStore store;
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) {
        std::printf("%s\n", Shown(store.Get(Service, argv[2])).c_str());
        return 0;
    }
    Check(store.IsAvailable(), "IsAvailable");
    Check(store.DisplayName() == "Windows Credential Manager", "display name");

    CheckGet(store, "never-stored", std::nullopt);
    store.Delete(Service, "never-stored");

    struct Case {
        std::string account;
        std::string first;
        std::string second;
    } cases[] = {
        {"default", "kv1-plain-ascii",
         "kv2-Gr\xC3\xBC\xC3\x9F"
         "e-\xE2\x82\xAC-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80"},
        {"pr\xC3\xB8"
         "fil-\xE6\x97\xA5",
         "k\xC3\xA9", "'\xE2\x80\x98\"`$(x)"},
    };
    for (const Case& c : cases) {
        Check(store.Set(Service, c.account, c.first), "Set " + c.account);
        CheckGet(store, c.account, c.first);
        CheckLayout(c.account, c.first);
        Check(store.Set(Service, c.account, c.second), "Set again " + c.account);
        CheckGet(store, c.account, c.second);
        CheckLayout(c.account, c.second);
    }
    // Each account is its own credential.
    CheckGet(store, "default", cases[0].second);

    Check(WriteEmptyCredential("empty"), "CredWriteW of an empty blob");
    CheckGet(store, "empty", std::nullopt);
    Check(store.Set(Service, "empty-key", ""), "Set of an empty key");
    CheckGet(store, "empty-key", std::nullopt);

    for (const Case& c : cases) {
        store.Delete(Service, c.account);
        CheckGet(store, c.account, std::nullopt);
    }
    store.Delete(Service, "default");

    if (failures == 0) std::printf("ok\n");
    return failures == 0 ? 0 : 1;
}
