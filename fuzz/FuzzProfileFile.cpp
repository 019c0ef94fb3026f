// The profile-file loader on any file; what it loads saves and loads again unchanged, and so
// do its profiles once changed (a value set and one cleared, a profile removed, one added).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "Korvane.Cli/config/CliConfig.h"

using Korvane::Cli::Config::CliConfig;
using Korvane::Cli::Config::CliProfile;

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

// Saves `config` to `file` and aborts unless loading that file gives the same profiles.
void ExpectSavedAsIs(const CliConfig& config, const std::string& file) {
    config.Save(file);
    const std::string expected = Describe(config);
    const std::string actual = Describe(CliConfig::Load(file, CliConfig::InvalidNames::Ignore));
    if (actual != expected) {
        std::fprintf(stderr, "before saving:\n%s\nloaded again after saving:\n%s\n", expected.c_str(),
                     actual.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Korvane::Fuzz::ScratchFolder();
    Korvane::Fuzz::WriteFile(folder + "/cli.yaml", Korvane::Fuzz::AsText(data, size));
    const CliConfig loaded = CliConfig::Load(folder + "/cli.yaml");
    ExpectSavedAsIs(loaded, folder + "/saved.yaml");

    CliConfig changed = loaded;
    if (!changed.Profiles.empty()) {
        CliProfile& first = changed.GetOrAdd(changed.Profiles.begin()->first);
        first.Endpoint = "changed";
        first.ApiKey.reset();
    }
    if (changed.Profiles.size() >= 2) changed.Profiles.Erase(std::next(changed.Profiles.begin())->first);
    // A name the file does not hold: one removed and added again would keep its place in the file.
    std::string added = "added";
    while (loaded.Profiles.Find(added)) added += "x";
    changed.GetOrAdd(added).Output = "o";
    ExpectSavedAsIs(changed, folder + "/changed.yaml");
    return 0;
}
