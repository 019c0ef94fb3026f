#include "Korvane.Cli/setup/Builders.h"

#include <deque>

namespace Korvane::Cli::Builders {

CommandLine::Command& AddGroup(CommandLine::Command& root, std::string_view name,
                               std::string_view description) {
    return root.Add(name, description);
}

const CommandLine::Argument& NewIdArgument(std::string_view description) {
    // A deque keeps every element where it is, so the commands' pointers stay valid.
    static std::deque<CommandLine::Argument> ids;
    return ids.emplace_back("id", description, CommandLine::ValueKind::Integer,
                            CommandLine::Arity::ExactlyOne);
}

}  // namespace Korvane::Cli::Builders
