#pragma once

#include <optional>
#include <string>

// What differs between the builds the end-to-end tests run against: the Linux build, or the
// Windows build (KORVANE_TEST_BINARY names korvane.exe) run under Wine, whose launcher makes
// each test's home folder the Windows user's folder.
namespace Korvane::Tests::ProgramUnderTest {

bool IsWindowsBuild();
// The home folder as the program names it: itself, or %USERPROFILE% (C:\users\NAME).
std::string HomeShown(const std::string& home);
// The profile file below the home folder as the program names it.
std::string ProfileFileShown(const std::string& home);

// What `config create` writes when it stores a key: the Linux build, which the tests give no
// secret store, warns on standard error that the profile file holds the key; the Windows build
// says on standard output that the Credential Manager does.
struct KeySavedReport {
    std::string out;
    std::string err;
};
KeySavedReport KeySaved();
// The profile file's line for a stored key: none on Windows, which keeps it in the
// Credential Manager.
std::string KeyLineInFile(const std::string& key);
// The key the Windows build's Credential Manager in the home folder holds for a profile (read
// with the program KORVANE_TEST_CREDENTIAL_CHECK names); no value when it holds none.
std::optional<std::string> CredentialManagerKey(const std::string& home, const std::string& profile);

}  // namespace Korvane::Tests::ProgramUnderTest
