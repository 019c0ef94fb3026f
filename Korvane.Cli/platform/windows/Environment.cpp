#include "Korvane.Cli/platform/Environment.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <map>

#include "Korvane.Cli/platform/Unicode.h"
#include "Korvane.Cli/platform/windows/WideText.h"

namespace Korvane::Cli::Platform::Environment {

namespace {

// Windows matches variable names without regard to case.
std::string Key(std::string_view name) {
    return Unicode::ToUpperInvariant(name);
}

// The environment block converted once, on first use.
std::map<std::string, std::string>& Variables() {
    static std::map<std::string, std::string> variables = [] {
        std::map<std::string, std::string> converted;
        wchar_t* block = GetEnvironmentStringsW();
        if (!block) return converted;
        for (const wchar_t* entry = block; *entry; entry += std::wstring_view(entry).size() + 1) {
            const std::string text = WideText::ToUtf8(entry);
            // Names such as "=C:" (the working folder of each drive) start with '='.
            const std::size_t equals = text.find('=', 1);
            if (equals == std::string::npos) continue;
            converted.try_emplace(Key(std::string_view(text).substr(0, equals)), text.substr(equals + 1));
        }
        FreeEnvironmentStringsW(block);
        return converted;
    }();
    return variables;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Only when memory ran out: the code page's arguments are better than none.
    if (!wide) return argc < 1 ? arguments : std::vector<std::string>(argv + 1, argv + argc);
    for (int i = 1; i < count; ++i) arguments.push_back(WideText::ToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::optional<std::string> Variable(const std::string& name) {
    const auto& variables = Variables();
    const auto found = variables.find(Key(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
}

void SetVariableIfUnset(const std::string& name, const std::string& value) {
    if (!Variables().try_emplace(Key(name), value).second) return;
    // Also for what reads the environment itself (libcurl's proxy settings).
    SetEnvironmentVariableW(WideText::FromUtf8(name).c_str(), WideText::FromUtf8(value).c_str());
}

}  // namespace Korvane::Cli::Platform::Environment
