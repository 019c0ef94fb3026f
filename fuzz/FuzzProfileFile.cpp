// The profile-file loader on any file; what it loads saves and loads again unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/config/CliConfig.h"

using Korvane::Cli::Config::CliConfig;

namespace {

// Flattens the profiles to text so that two configs compare as strings. A missing member gives "-"
// and an empty one "<>", which keeps the two apart: a profile a with only the endpoint e becomes
// "[a]<e>--".
std::string Describe(const CliConfig& config) {
    std::string text;
    for (const auto& [name, profile] : config.Profiles) {
        text += "[" + name + "]";
        for (const auto* member : {&profile.Endpoint, &profile.Output, &profile.ApiKey})
            text += member->has_value() ? "<" + **member + ">" : "-";
        text += "\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Korvane::Fuzz::ScratchFolder();
    Korvane::Fuzz::WriteFile(folder + "/cli.yaml", Korvane::Fuzz::AsText(data, size));
    const CliConfig loaded = CliConfig::Load(folder + "/cli.yaml");
    loaded.Save(folder + "/saved.yaml");
    // The reloaded config is compared with the loaded one, not with the input bytes, so whatever
    // the loader drops or rewrites on the first read is no mismatch.
    const std::string expected = Describe(loaded);
    const std::string actual = Describe(CliConfig::Load(folder + "/saved.yaml"));
    if (actual != expected) {
        std::fprintf(stderr, "loaded:\n%s\nloaded again after saving:\n%s\n", expected.c_str(),
                     actual.c_str());
        std::abort();
    }
    return 0;
}
