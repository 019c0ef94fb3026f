#include "Korvane.Cli/setup/Builders.h"

#include <deque>

namespace Korvane::Cli::Builders {

CommandLine::Command& AddGroup(CommandLine::Command& root, std::string name, std::string description) {
    return root.Add(std::make_unique<CommandLine::Command>(std::move(name), std::move(description)));
}

const CommandLine::Argument& NewIdArgument(std::string description) {
    // A deque keeps every element where it is, so the commands' pointers stay valid.
    static std::deque<CommandLine::Argument> ids;
    return ids.emplace_back("id", std::move(description), CommandLine::ValueKind::Integer,
                            CommandLine::Arity::ExactlyOne);
}

}  // namespace Korvane::Cli::Builders
