// The .env loader on any file; the variables it sets are removed again after each run.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/config/DotEnv.h"

extern char** environ;

namespace {

// An entry without '=' is kept whole, since find then returns npos.
std::set<std::string> Names() {
    std::set<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        names.insert(text.substr(0, text.find('=')));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Taken once, before the first Load, so variables the process started with are never unset.
    static const std::set<std::string> before = Names();
    const std::string& folder = Korvane::Fuzz::ScratchFolder();
    Korvane::Fuzz::WriteFile(folder + "/.env", Korvane::Fuzz::AsText(data, size));
    Korvane::Cli::Config::DotEnv::Load(folder);
    // Names() returns a copy, so unsetenv can change environ while this loop runs.
    for (const std::string& name : Names())
        if (!before.contains(name)) ::unsetenv(name.c_str());
    return 0;
}
