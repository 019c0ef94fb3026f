#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Korvane.Cli/platform/CancellationToken.h"

// A small, general command-line parser: commands with sub-commands, typed options with
// aliases, positional arguments, recursive options, response files, help, version and the
// [suggest] directive. It knows nothing of korvane's own commands.
namespace Korvane::Cli::CommandLine {

enum class ValueKind {
    Text,      // a string; none when absent
    Flag,      // true when given; takes no value
    Integer,   // optional 32-bit signed integer
    Boolean,   // optional Boolean; given alone it counts as true
    Double,    // optional double, invariant culture
    TextList,  // one value per occurrence; empty when absent
};

// ZeroOrMore takes every positional word left, so it stands last; its kind is Text.
enum class Arity { ExactlyOne, ZeroOrOne, ZeroOrMore };

class Option {
  public:
    Option(std::string name, std::string description, ValueKind kind, std::string alias = {});
    const std::string& Name() const { return name_; }  // with its leading "--"
    // The name followed by the alias, if any.
    const std::vector<std::string>& Aliases() const { return aliases_; }
    const std::string& Description() const { return description_; }
    ValueKind Kind() const { return kind_; }
    bool Recursive() const { return recursive_; }
    void SetRecursive(bool recursive) { recursive_ = recursive; }
    // Extra names (the help option's "-h", "/h", "-?", "/?").
    void AddAlias(std::string alias) { aliases_.push_back(std::move(alias)); }

  private:
    std::string name_;
    std::vector<std::string> aliases_;
    std::string description_;
    ValueKind kind_;
    bool recursive_ = false;
};

class Argument {
  public:
    // kind is Text or Integer.
    Argument(std::string name, std::string description, ValueKind kind, Arity arity,
             std::function<std::string()> defaultValue = {});
    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }
    ValueKind Kind() const { return kind_; }
    Arity GetArity() const { return arity_; }
    const std::function<std::string()>& DefaultValue() const { return defaultValue_; }

  private:
    std::string name_;
    std::string description_;
    ValueKind kind_;
    Arity arity_;
    std::function<std::string()> defaultValue_;
};

class ParseResult;
using CommandAction = std::function<int(const ParseResult&, const Platform::CancellationToken&)>;

class Command {
  public:
    Command(std::string name, std::string description);
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }

    // Options and arguments are shared objects that outlive the tree; the command keeps a pointer.
    void Add(const Option& option) { options_.push_back(&option); }
    void Add(const Argument& argument) { arguments_.push_back(&argument); }
    // Adds a sub-command and answers it.
    Command& Add(std::unique_ptr<Command> command);
    void SetAction(CommandAction action) { action_ = std::move(action); }

    const std::vector<const Option*>& Options() const { return options_; }
    const std::vector<const Argument*>& Arguments() const { return arguments_; }
    const std::vector<std::unique_ptr<Command>>& Subcommands() const { return subcommands_; }
    const CommandAction& Action() const { return action_; }
    const Command* Parent() const { return parent_; }

  private:
    std::string name_;
    std::string description_;
    std::vector<const Option*> options_;
    std::vector<const Argument*> arguments_;
    std::vector<std::unique_ptr<Command>> subcommands_;
    CommandAction action_;
    const Command* parent_ = nullptr;
};

// The root: its name is the program's name; it carries the help option, the version
// option (printing `versionText`) and the [suggest] directive.
class RootCommand : public Command {
  public:
    RootCommand(std::string name, std::string description, std::string versionText);
    const std::string& VersionText() const { return versionText_; }
    const Option& HelpOption() const { return help_; }
    const Option& VersionOption() const { return version_; }

  private:
    std::string versionText_;
    Option help_;
    Option version_;
};

using OptionValue =
    std::variant<std::monostate, std::string, bool, std::int32_t, double, std::vector<std::string>>;

class ParseResult {
  public:
    const Command& SelectedCommand() const { return *command_; }
    const std::vector<std::string>& Errors() const { return errors_; }

    // Option values, by the option object itself. Absent: none / false / empty.
    std::optional<std::string> GetText(const Option& option) const;
    bool GetFlag(const Option& option) const;
    std::optional<std::int32_t> GetInteger(const Option& option) const;
    std::optional<bool> GetBoolean(const Option& option) const;
    std::optional<double> GetDouble(const Option& option) const;
    std::vector<std::string> GetList(const Option& option) const;
    bool WasGiven(const Option& option) const;

    // Argument values; an argument not given yields its default value, if it has one.
    std::optional<std::string> GetText(const Argument& argument) const;
    std::optional<std::int32_t> GetInteger(const Argument& argument) const;
    // The words of a ZeroOrMore argument, in order; empty when none was given.
    std::vector<std::string> GetList(const Argument& argument) const;

  private:
    friend class Parser;
    const RootCommand* root_ = nullptr;
    const Command* command_ = nullptr;
    std::vector<std::string> errors_;
    std::map<const Option*, OptionValue> options_;
    std::map<const Argument*, OptionValue> arguments_;
    // What the invocation needs beyond the values (help/version requested, unmatched tokens, directive).
    bool helpRequested_ = false;
    bool versionRequested_ = false;
    std::vector<std::string> unmatchedTokens_;
    // Under the [suggest] directive: the completion candidates for the last word.
    std::optional<std::vector<std::string>> suggestDirective_;

    friend int Invoke(const ParseResult& result);
};

// Tokens are the arguments with response files ("@path") expanded. Errors are collected in
// the result; help given anywhere, or the [suggest] directive, drops them.
ParseResult Parse(const RootCommand& root, const std::vector<std::string>& args);

// The help of a command, wrapped for a terminal `width` columns wide (none: not wrapped).
std::string HelpText(const Command& command, std::optional<int> width);

// Runs exactly one action for the parse result: the suggest directive, help, version, the
// parse-error report, or the selected command's action (with interrupt handling: SIGINT or
// SIGTERM cancel the token; after a 2-second grace the process ends with 130 or 143).
// Answers the exit code.
int Invoke(const ParseResult& result);

}  // namespace Korvane::Cli::CommandLine
