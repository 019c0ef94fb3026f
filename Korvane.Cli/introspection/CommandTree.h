#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/json/Json.h"

namespace Korvane::Cli {

// The command line as data, read from the live command objects so that it always says what
// the parser accepts.
class CommandTree {
  public:
    CommandTree() = delete;

    using Visitor = std::function<void(const std::string& path, const CommandLine::Command& command)>;

    // Pre-order: each sub-command (in definition order) with its path, then its descendants.
    // The command itself is not visited.
    static void Walk(const CommandLine::Command& command, const std::string& prefix, const Visitor& visit);

    // {"globalOptions": [...], "items": [...]} as compact JSON.
    static std::string ToJson(const CommandLine::RootCommand& root);

    static Json::Value Options(const CommandLine::Command& command);
    static Json::Value Arguments(const CommandLine::Command& command);

    // "-x" for a one-letter name, "--name" for a longer one; a name with its dash stays.
    static std::string Flag(std::string_view name);
    static std::string TypeSlug(CommandLine::ValueKind kind);
};

}  // namespace Korvane::Cli
