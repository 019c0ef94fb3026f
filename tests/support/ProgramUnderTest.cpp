/*
 * Tells the tests what to expect from the program they run, which is either a native build or a
 * Windows build under Wine. The environment decides: the name of the binary selects the build, and
 * the expected paths, messages and file contents follow from that. The Credential Manager is read
 * through a separate check program, started the same way as the program itself.
 */
#include "ProgramUnderTest.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "RunKorvane.h"

namespace Korvane::Tests::ProgramUnderTest {

namespace {

const char* Setting(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset.
    return value && *value ? value : nullptr;
}

// The Windows user of the run's Wine prefix: the one folder in drive_c/users besides Public.
std::string WindowsUserName() {
    const char* prefix = Setting("KORVANE_TEST_WINE_TEMPLATE");
    if (!prefix) throw std::runtime_error("KORVANE_TEST_WINE_TEMPLATE names no Wine prefix");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(prefix) / "drive_c/users"))
        if (entry.path().filename() != "Public") return entry.path().filename().string();
    throw std::runtime_error(std::string("no Windows user in the Wine prefix ") + prefix);
}

}  // namespace

bool IsWindowsBuild() {
    const char* binary = Setting("KORVANE_TEST_BINARY");
    // Without the variable the build counts as native.
    return binary && std::string_view(binary).ends_with(".exe");
}

std::string HomeShown(const std::string& home) {
    // The Windows build shows its home inside the Wine prefix, so the home argument is not used
    // there.
    return IsWindowsBuild() ? "C:\\users\\" + WindowsUserName() : home;
}

std::string ProfileFileShown(const std::string& home) {
    return IsWindowsBuild() ? HomeShown(home) + "\\.korvane\\cli.yaml" : home + "/.korvane/cli.yaml";
}

KeySavedReport KeySaved() {
    if (IsWindowsBuild()) return {"API key saved to OS keychain.\n", ""};
    return {"", "Warning: OS keychain not available \u2014 API key will be stored in plain text.\n"};
}

std::string KeyLineInFile(const std::string& key) {
    // Matches KeySaved: a key that went to the keychain must leave no line in the file.
    return IsWindowsBuild() ? "" : "apiKey=" + key + "\n";
}

std::optional<std::string> CredentialManagerKey(const std::string& home, const std::string& profile) {
    const char* check = Setting("KORVANE_TEST_CREDENTIAL_CHECK");
    const char* launcher = Setting("KORVANE_TEST_LAUNCHER");
    if (!check || !launcher) throw std::runtime_error("KORVANE_TEST_CREDENTIAL_CHECK names no check program");
    RunOptions options;
    options.command = {launcher, check, "read", profile};
    options.home = home;
    const RunResult r = RunKorvane(options);
    if (r.exitCode != 0) throw std::runtime_error("the Credential Manager check failed: " + r.err);
    // It prints 'KEY' or none.
    if (r.out == "none\n") return std::nullopt;
    if (r.out.size() < 3 || r.out.front() != '\'' || !r.out.ends_with("'\n"))
        throw std::runtime_error("the Credential Manager check answered " + r.out);
    // Drops the opening quote and the closing quote with its newline: 'abc' and a newline are 6
    // characters, of which 3 from index 1 remain. The size check above keeps the subtraction from
    // wrapping.
    return r.out.substr(1, r.out.size() - 3);
}

}  // namespace Korvane::Tests::ProgramUnderTest
