#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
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

// Options, arguments and commands keep views of their texts: the texts are literals, or kept
// by their builder for as long as the tree, so that building the tree copies none of them.
// An option or argument is a constant: the shared ones cost nothing at start-up.
class Option {
  public:
    // The most names an option has: the help option's five.
    static constexpr std::size_t MaxNames = 5;

    constexpr Option(std::string_view name, std::string_view description, ValueKind kind,
                     std::string_view alias = {})
        : names_{name, alias}, nameCount_(alias.empty() ? 1 : 2), description_(description), kind_(kind) {}
    constexpr std::string_view Name() const { return names_[0]; }  // with its leading "--"
    // The name followed by the alias, if any.
    constexpr std::span<const std::string_view> Aliases() const { return {names_.data(), nameCount_}; }
    constexpr std::string_view Description() const { return description_; }
    constexpr ValueKind Kind() const { return kind_; }
    constexpr bool Recursive() const { return recursive_; }
    constexpr void SetRecursive(bool recursive) { recursive_ = recursive; }
    // Extra names (the help option's "-h", "/h", "-?", "/?").
    void AddAlias(std::string_view alias);

  private:
    std::array<std::string_view, MaxNames> names_;
    std::size_t nameCount_;
    std::string_view description_;
    ValueKind kind_;
    bool recursive_ = false;
};

class Argument {
  public:
    // kind is Text or Integer.
    constexpr Argument(std::string_view name, std::string_view description, ValueKind kind, Arity arity,
                       std::optional<std::string_view> defaultValue = std::nullopt)
        : name_(name), description_(description), kind_(kind), arity_(arity), defaultValue_(defaultValue) {}
    constexpr std::string_view Name() const { return name_; }
    constexpr std::string_view Description() const { return description_; }
    constexpr ValueKind Kind() const { return kind_; }
    constexpr Arity GetArity() const { return arity_; }
    constexpr std::optional<std::string_view> DefaultValue() const { return defaultValue_; }

  private:
    std::string_view name_;
    std::string_view description_;
    ValueKind kind_;
    Arity arity_;
    std::optional<std::string_view> defaultValue_;
};

class ParseResult;
using CommandAction = std::function<int(const ParseResult&, const Platform::CancellationToken&)>;

// A command and its sub-commands live in the memory of the tree's root, handed out in runs:
// the tree of a few hundred commands and lists is built at every start, and a heap block for
// each piece would cost more than the rest of a short command.
class Command {
  public:
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    std::string_view Name() const { return name_; }
    std::string_view Description() const { return description_; }

    // Options and arguments are shared objects that outlive the tree; the command keeps a pointer.
    void Add(const Option& option) { AddTo(options_, &option); }
    void Add(const Argument& argument) { AddTo(arguments_, &argument); }
    // Adds a sub-command, kept by the tree, and answers it.
    Command& Add(std::string_view name, std::string_view description);
    void SetAction(CommandAction action) { action_ = std::move(action); }

    std::span<const Option* const> Options() const { return options_; }
    std::span<const Argument* const> Arguments() const { return arguments_; }
    std::span<const Command* const> Subcommands() const { return {subcommands_.data(), subcommands_.size()}; }
    const CommandAction& Action() const { return action_; }
    const Command* Parent() const { return parent_; }

  protected:
    Command(std::string_view name, std::string_view description, std::pmr::memory_resource& memory)
        : name_(name),
          description_(description),
          options_(&memory),
          arguments_(&memory),
          subcommands_(&memory) {}

  private:
    // Most commands have a handful of options or sub-commands: room for them comes at once
    // instead of growing one by one.
    template <typename T>
    static void AddTo(std::pmr::vector<T>& items, T item) {
        if (items.empty()) items.reserve(8);
        items.push_back(item);
    }

    std::string_view name_;
    std::string_view description_;
    std::pmr::vector<const Option*> options_;
    std::pmr::vector<const Argument*> arguments_;
    std::pmr::vector<Command*> subcommands_;
    CommandAction action_;
    const Command* parent_ = nullptr;
};

// The memory of a tree, made before the root command that hands it out and released after it.
class CommandMemory {
  protected:
    CommandMemory() : memory_(InitialBytes) {}
    // Enough for a tree of a few hundred commands in one run.
    static constexpr std::size_t InitialBytes = 48 * 1024;
    std::pmr::monotonic_buffer_resource memory_;
};

// The root: its name is the program's name; it carries the help option, the version
// option (printing `versionText`) and the [suggest] directive.
class RootCommand : private CommandMemory, public Command {
  public:
    RootCommand(std::string_view name, std::string_view description, std::string_view versionText);
    std::string_view VersionText() const { return versionText_; }
    const Option& HelpOption() const { return help_; }
    const Option& VersionOption() const { return version_; }

  private:
    std::string_view versionText_;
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
