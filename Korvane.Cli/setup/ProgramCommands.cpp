#include <deque>

#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/actions/ConfigActions.h"
#include "Korvane.Cli/actions/VersionAction.h"
#include "Korvane.Cli/setup/Builders.h"

// The commands about the program itself: about, version and the profile commands.
namespace Korvane::Cli {

namespace {

// A profile command: its action is made with the profile that the command's own "profile"
// argument names, "default" when it is not given.
template <typename Action>
CommandLine::Command& AddProfileCommand(CommandLine::Command& group, std::string_view name,
                                        std::string_view description) {
    // A deque keeps every element where it is, so the commands' pointers stay valid.
    static std::deque<CommandLine::Argument> profiles;
    const CommandLine::Argument& profile = profiles.emplace_back("profile", "", CommandLine::ValueKind::Text,
                                                                 CommandLine::Arity::ZeroOrOne, "default");
    return Builders::AddArgumentCommand<Action>(
        group, name, description, profile,
        [](const CommandLine::ParseResult& result, const CommandLine::Argument& argument) {
            return *result.GetText(argument);
        });
}

}  // namespace

void Setup::AddAbout(CommandLine::RootCommand& root) {
    Builders::AddCommand<Actions::AboutAction>(root, "about", "Display version, website and copyright");
}

void Setup::AddVersion(CommandLine::RootCommand& root) {
    Builders::AddCommand<Actions::VersionAction>(root, "version", "Display the current version")
        .Add(CheckOption);
}

void Setup::AddConfig(CommandLine::RootCommand& root) {
    using namespace Actions;
    CommandLine::Command& config = Builders::AddGroup(root, "config", "Manage CLI configuration profiles");
    Builders::AddCommand<ConfigListAction>(config, "list", "List all profiles");
    AddProfileCommand<ConfigGetAction>(config, "get", "Display a profile");
    AddProfileCommand<ConfigCreateAction>(config, "create", "Add or update a profile")
        .Add(DefaultOutputOption);
    AddProfileCommand<ConfigDeleteAction>(config, "delete", "Remove a profile");
    Builders::AddCommand<ConfigResetAction>(config, "reset", "Delete all profiles and credentials");
}

}  // namespace Korvane::Cli
