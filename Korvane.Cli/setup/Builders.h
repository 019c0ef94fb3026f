#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/ActionBase.h"
#include "Korvane.Cli/actions/RecordKind.h"

// The pieces every group builder is made of: a group under the root, and sub-commands
// bound to the factory of their action.
namespace Korvane::Cli::Builders {

// A group directly under the root; groups have no action of their own.
CommandLine::Command& AddGroup(CommandLine::Command& root, std::string_view name,
                               std::string_view description);

// A fresh "id" argument for one command (each command owns its own); it lives as long as the tree.
const CommandLine::Argument& NewIdArgument(std::string_view description);

// A sub-command whose action is made without values from the parse result.
template <typename Action>
CommandLine::Command& AddCommand(CommandLine::Command& group, std::string_view name,
                                 std::string_view description) {
    CommandLine::Command& command = group.Add(name, description);
    Setup::Bind(command, [] { return std::unique_ptr<Actions::ActionBase>(new Action()); });
    return command;
}

// A sub-command with an argument of its own: its action is made with what `value` reads
// from the parse result for that argument.
template <typename Action, typename Value>
CommandLine::Command& AddArgumentCommand(CommandLine::Command& group, std::string_view name,
                                         std::string_view description, const CommandLine::Argument& argument,
                                         Value value) {
    CommandLine::Command& command = group.Add(name, description);
    command.Add(argument);
    Setup::Bind(command, [&argument, value](const CommandLine::ParseResult& result) {
        return std::unique_ptr<Actions::ActionBase>(new Action(value(result, argument)));
    });
    return command;
}

// A sub-command that addresses one record: its action is made with the id argument's value.
template <typename Action>
CommandLine::Command& AddIdCommand(CommandLine::Command& group, std::string_view name,
                                   std::string_view description, std::string_view idDescription = {}) {
    return AddArgumentCommand<Action>(group, name, description, NewIdArgument(idDescription),
                                      [](const CommandLine::ParseResult& result,
                                         const CommandLine::Argument& id) { return *result.GetInteger(id); });
}

// A record group's "list": the shared list options, then the group's own filters.
template <typename List>
CommandLine::Command& AddListCommand(CommandLine::Command& group, std::string_view description,
                                     const Actions::RecordKind& records) {
    CommandLine::Command& list = AddCommand<List>(group, "list", description);
    Setup::AddListOptions(list);
    for (const Actions::QueryOption& filter : records.listFilters) list.Add(*filter.option);
    return list;
}

// A record group's "find": one option per criterion, in query order.
template <typename Find>
CommandLine::Command& AddFindCommand(CommandLine::Command& group, std::string_view description,
                                     const Actions::RecordKind& records) {
    CommandLine::Command& find = AddCommand<Find>(group, "find", description);
    for (const Actions::QueryOption& criterion : records.criteria) find.Add(*criterion.option);
    return find;
}

}  // namespace Korvane::Cli::Builders
