#include "Korvane.Cli/commandline/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <stdexcept>
#include <tuple>

#include "Korvane.Cli/commandline/ResponseFiles.h"
#include "Korvane.Cli/commandline/Suggestions.h"
#include "Korvane.Cli/commandline/Symbols.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::CommandLine {

namespace Unicode = Platform::Unicode;

// The names sit in a fixed array of views: the text behind an alias must outlive the option, and
// one name too many throws instead of writing past the end.
void Option::AddAlias(std::string_view alias) {
    if (nameCount_ == MaxNames) throw std::logic_error("Too many names for option " + std::string(Name()));
    names_[nameCount_++] = alias;
}

Command::~Command() {
    // The tree's memory goes back in one piece; what a command holds beyond it (an action's
    // state) goes with the command.
    for (Command* sub : subcommands_) std::destroy_at(sub);
}

Command& Command::Add(std::string_view name, std::string_view description) {
    // The new command gets its memory from the parent's resource and is given that same resource,
    // so a whole branch draws on one.
    std::pmr::polymorphic_allocator<Command> memory = subcommands_.get_allocator();
    Command* command = memory.allocate(1);
    // Built in place: the constructor is for the tree alone.
    ::new (static_cast<void*>(command)) Command(name, description, *memory.resource());
    command->parent_ = this;
    AddTo(subcommands_, command);
    return *command;
}

RootCommand::RootCommand(std::string_view name, std::string_view description, std::string_view versionText)
    : Command(name, description, memory_),
      versionText_(versionText),
      help_("--help", "Show help and usage information", ValueKind::Flag, "-h"),
      version_("--version", "Show version information", ValueKind::Flag) {
    for (const char* alias : {"/h", "-?", "/?"}) help_.AddAlias(alias);
    // Recursive, so that ValidOptions offers help under the sub-commands too and not just at the
    // root.
    help_.SetRecursive(true);
    Add(help_);
    Add(version_);
}

// ---- what a command accepts ----

std::vector<const Option*> ValidOptions(const Command& command) {
    // The command's own options come first, then recursive ones from its ancestors, nearest first.
    // This order is what lets a nearer option win over one further up.
    std::vector<const Option*> options(command.Options().begin(), command.Options().end());
    // One shared name is enough to hide an inherited option entirely: if a command has its own
    // "-o", an inherited option named "--output" and "-o" is not accepted there under either name.
    const auto taken = [&options](const Option& candidate) {
        return std::any_of(options.begin(), options.end(), [&candidate](const Option* option) {
            return std::find_first_of(option->Aliases().begin(), option->Aliases().end(),
                                      candidate.Aliases().begin(),
                                      candidate.Aliases().end()) != option->Aliases().end();
        });
    };
    for (const Command* ancestor = command.Parent(); ancestor; ancestor = ancestor->Parent()) {
        for (const Option* option : ancestor->Options()) {
            if (option->Recursive() && !taken(*option)) options.push_back(option);
        }
    }
    return options;
}

// Names match exactly, prefix and case included; the first option in the list that has the name
// wins.
const Option* FindOption(const std::vector<const Option*>& options, std::string_view name) {
    for (const Option* option : options) {
        const auto& aliases = option->Aliases();
        if (std::find(aliases.begin(), aliases.end(), name) != aliases.end()) return option;
    }
    return nullptr;
}

const Command* FindSubcommand(const Command& command, std::string_view name) {
    for (const auto& sub : command.Subcommands()) {
        if (sub->Name() == name) return sub;
    }
    return nullptr;
}

// Picks the names of an option to show in help. They are sorted by prefix and then by the rest,
// both in lower case, and names that differ only in prefix are reduced to one. For the help option
// "-?", "-h" and "--help" remain, while "/?" and "/h" are dropped.
DisplayNames DisplayAliases(const Option& option) {
    struct Form {
        std::string_view alias;
        std::size_t prefixLength;
        std::string lowerPrefix, lowerRest;  // only to order several names
        std::string_view Rest() const { return alias.substr(prefixLength); }
    };
    const std::span<const std::string_view> aliases = option.Aliases();
    const auto before = [](const Form& a, const Form& b) {
        return a.lowerPrefix != b.lowerPrefix ? a.lowerPrefix < b.lowerPrefix : a.lowerRest < b.lowerRest;
    };
    // MaxNames slots are enough, since AddAlias refuses to go beyond that number.
    std::array<Form, Option::MaxNames> forms;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        const std::string_view alias = aliases[i];
        // The prefix length is 2 for "--", 1 for a single "-" or "/", and 0 for a bare name.
        Form form{
            alias, alias.starts_with("--") ? 2u : (alias.starts_with('-') || alias.starts_with('/')), {}, {}};
        // Most options have one name: nothing to order.
        if (aliases.size() > 1) {
            form.lowerPrefix = Unicode::ToLowerInvariant(alias.substr(0, form.prefixLength));
            form.lowerRest = Unicode::ToLowerInvariant(form.Rest());
        }
        // Put in place among the names before it; equal ones keep their order.
        std::size_t at = i;
        for (; at > 0 && before(form, forms[at - 1]); --at) forms[at] = std::move(forms[at - 1]);
        forms[at] = std::move(form);
    }
    // One name for each spelling after the prefix: the first in that order.
    DisplayNames shown;
    for (std::size_t i = 0; i < aliases.size(); ++i) {
        // Compared as written, not in lower case, so "-a" and "-A" are both shown.
        const auto sameRest = [&forms, i](const Form& earlier) { return earlier.Rest() == forms[i].Rest(); };
        if (std::any_of(forms.begin(), forms.begin() + static_cast<std::ptrdiff_t>(i), sameRest)) continue;
        shown.names[shown.count++] = forms[i].alias;
    }
    return shown;
}

// A mandatory argument "id" reads "<id>", an optional one or one with a default "[<id>]", and one
// that takes several words "[<id>...]".
std::string ArgumentUsage(const Argument& argument) {
    const bool required = argument.GetArity() == Arity::ExactlyOne && !argument.DefaultValue();
    const std::string name(argument.Name());
    if (argument.GetArity() == Arity::ZeroOrMore) return "[<" + name + ">...]";
    return required ? "<" + name + ">" : "[<" + name + ">]";
}

// ---- value conversion (invariant culture) ----

namespace {

std::string_view TrimAsciiSpace(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Drops a leading '+'; answers whether what is left starts like a number (one sign at most).
bool PrepareNumber(std::string_view& text, bool allowPoint) {
    text = TrimAsciiSpace(text);
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    // After a plus no second sign is skipped, so "+-5" is refused while "+5" and "-5" pass. Asking
    // for a digit or point in front also keeps out "inf" and "nan", which from_chars would accept
    // as doubles.
    const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
    return !digits.empty() &&
           ((digits.front() >= '0' && digits.front() <= '9') || (allowPoint && digits.front() == '.'));
}

std::optional<std::int32_t> ToInt32(std::string_view text) {
    std::int32_t value = 0;
    if (!PrepareNumber(text, false)) return std::nullopt;
    // "1.5" stops at the point and fails the end check; 2147483648 is out of range and fails as an
    // error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ToDouble(std::string_view text) {
    double value = 0;
    if (!PrepareNumber(text, true)) return std::nullopt;
    // The decimal sign is a point whatever the locale, so "1,5" is refused; an exponent, as in
    // "1e3", is accepted.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Takes "true" and "false" in whatever case, with white space around them; other spellings such as
// "1" or "yes" are not booleans.
std::optional<bool> ToBoolean(std::string_view text) {
    text = Unicode::Trim(text);
    if (Unicode::EqualsIgnoreCase(text, "true")) return true;
    if (Unicode::EqualsIgnoreCase(text, "false")) return false;
    return std::nullopt;
}

// The value of one given text for a kind, or the type name users see in the error.
struct Converted {
    OptionValue value;
    const char* failedType = nullptr;
};

// A null failedType means that the value holds. Kinds without a case of their own keep the text
// unchanged and cannot fail.
Converted Convert(ValueKind kind, const std::string& text) {
    switch (kind) {
        case ValueKind::Integer:
            if (const auto v = ToInt32(text)) return {*v};
            return {{}, "System.Int32"};
        case ValueKind::Double:
            if (const auto v = ToDouble(text)) return {*v};
            return {{}, "System.Double"};
        case ValueKind::Boolean:
            if (const auto v = ToBoolean(text)) return {*v};
            return {{}, "System.Boolean"};
        default:
            return {text};
    }
}

// A boolean is left out because its value is optional: in a bundle the letters after it are read
// as further options.
bool TakesValue(ValueKind kind) {
    return kind != ValueKind::Flag && kind != ValueKind::Boolean;
}

}  // namespace

// ---- parsing ----

class Parser {
  public:
    Parser(const RootCommand& root, ParseResult& result) : root_(root), result_(result) {
        result_.root_ = &root;
    }

    void Run(const std::vector<std::string>& args) {
        const bool suggest = !args.empty() && args.front() == "[suggest]";
        std::vector<std::string> tokens = ExpandResponseFiles(
            suggest ? std::vector<std::string>(args.begin() + 1, args.end()) : args, result_.errors_);
        // Under the directive the last word is the one being completed; the words before it
        // decide which command it belongs to.
        std::string partial;
        if (suggest && !tokens.empty()) {
            partial = std::move(tokens.back());
            tokens.pop_back();
        }
        SelectFrom(tokens);
        Walk(tokens);
        Validate(tokens);
        if (suggest) result_.suggestDirective_ = Completions(*command_, partial);
        // Help and the directive run whatever else is wrong with the line.
        if (result_.helpRequested_ || suggest) result_.errors_.clear();
    }

  private:
    struct Occurrences {
        std::string firstToken;  // as typed, for the messages
        std::vector<std::string> values;
    };

    // A command's own option may bear the names of an option it inherits; such a name means the
    // command's option wherever it stands on the line, also before the command's name. So a
    // first walk finds the command the line selects.
    void SelectFrom(const std::vector<std::string>& tokens) {
        ParseResult scratch;
        Parser first(root_, scratch);
        first.Walk(tokens);
        selectedOptions_ = ValidOptions(*scratch.command_);
    }

    void Walk(const std::vector<std::string>& tokens) {
        Enter(root_);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            if (const Command* sub = FindSubcommand(*command_, token)) {
                Enter(*sub);
            } else if (const Option* option = Lookup(token)) {
                Occur(*option, token, std::nullopt, tokens, i, true);
            } else if (const auto attached = SplitAttached(token)) {
                Occur(*attached->option, attached->name, attached->value, tokens, i, true);
            } else if (!Unbundle(token, tokens, i)) {
                Positional(token);
            }
        }
        result_.command_ = command_;
    }

    void Enter(const Command& command) {
        // Each command passed on the way is kept in path_, since Validate checks the arguments of
        // them all and not just the last.
        command_ = &command;
        path_.push_back(&command);
    }

    const std::vector<const Option*>& Options() const {
        // Worked out again only after the walk has entered another command. The returned reference
        // is to the cached list, whose content changes then.
        if (optionsFor_ != command_) {
            options_ = ValidOptions(*command_);
            optionsFor_ = command_;
        }
        return options_;
    }

    // The option a name means here: an inherited one, unless the selected command has an option
    // of its own by that name.
    const Option* Lookup(std::string_view name) const {
        const Option* option = FindOption(Options(), name);
        if (option && option->Recursive() && !selectedOptions_.empty()) {
            if (const Option* own = FindOption(selectedOptions_, name)) return own;
        }
        return option;
    }

    struct Attached {
        const Option* option;
        std::string name, value;
    };

    // "--name=value" and "--name:value".
    std::optional<Attached> SplitAttached(const std::string& token) const {
        const std::size_t at = token.find_first_of(":=");
        if (at == std::string::npos || at == 0) return std::nullopt;
        const Option* option = Lookup(std::string_view(token).substr(0, at));
        if (!option) return std::nullopt;
        return Attached{option, token.substr(0, at), token.substr(at + 1)};
    }

    bool IsOptionToken(const std::string& token) const { return Lookup(token) || SplitAttached(token); }

    // "-qy" is "-q -y"; a one-letter option that takes a value takes the rest ("-ojson").
    // Either every letter is a known option or the token is left whole.
    bool Unbundle(const std::string& token, const std::vector<std::string>& tokens, std::size_t& i) {
        if (token.size() <= 2 || token[0] != '-' || token[1] == '-' || token[2] == ':' || token[2] == '=')
            return false;
        struct Letter {
            const Option* option;
            std::string name;
            std::optional<std::string> value;
        };
        std::vector<Letter> letters;
        for (std::size_t at = 1; at < token.size(); ++at) {
            const std::string name = {'-', token[at]};
            const Option* option = Lookup(name);
            if (!option) return false;
            letters.push_back({option, name, std::nullopt});
            if (TakesValue(option->Kind()) && at + 1 < token.size()) {
                const std::size_t from = at + 1 + (token[at + 1] == ':' || token[at + 1] == '=');
                letters.back().value = token.substr(from);
                break;
            }
        }
        for (const Letter& letter : letters)
            Occur(*letter.option, letter.name, letter.value, tokens, i, &letter == &letters.back());
        return true;
    }

    void Occur(const Option& option, const std::string& typed, const std::optional<std::string>& attached,
               const std::vector<std::string>& tokens, std::size_t& i, bool mayLookAhead) {
        if (&option == &root_.HelpOption()) result_.helpRequested_ = true;
        auto [entry, inserted] = occurrences_.try_emplace(&option);
        // A repeated option keeps its first spelling and adds to the same values. order_ holds the
        // sequence of first appearance, which the map, sorted by address, would lose in the
        // messages.
        if (inserted) {
            order_.push_back(&option);
            entry->second.firstToken = typed;
        }
        std::vector<std::string>& values = entry->second.values;
        const bool hasNext = mayLookAhead && i + 1 < tokens.size();
        switch (option.Kind()) {
            case ValueKind::Flag:
                // A flag has no value of its own, so the x in "--flag=x" is handled as if it were
                // a separate word.
                if (attached) Positional(*attached);
                break;
            case ValueKind::Boolean:
                if (attached) {
                    values.push_back(*attached);
                } else if (hasNext && ToBoolean(tokens[i + 1])) {
                    values.push_back(tokens[++i]);
                }
                break;
            default:
                if (attached) {
                    values.push_back(*attached);
                } else if (hasNext && !IsOptionToken(tokens[i + 1])) {
                    values.push_back(tokens[++i]);
                } else {
                    // No value is stored, and Validate passes over such an option, so the mistake
                    // is reported once.
                    result_.errors_.push_back("Required argument missing for option: '" + typed + "'.");
                }
        }
    }

    void Positional(const std::string& token) {
        // Counted for each command separately, starting at zero. An argument that takes several
        // words never moves the count on, so it receives the remaining positional words of its
        // command; words beyond the last argument are kept as unmatched.
        std::size_t& used = argumentsUsed_[command_];
        const std::span<const Argument* const> arguments = command_->Arguments();
        if (used < arguments.size()) {
            argumentTokens_.emplace_back(command_, arguments[used], token);
            if (arguments[used]->GetArity() != Arity::ZeroOrMore) ++used;
        } else {
            result_.unmatchedTokens_.push_back(token);
        }
    }

    // Conversion waits until the walk is over, because only then is it known how often an option
    // was given. Options are handled first, then argument words, missing arguments, the version
    // rule and finally unmatched words, which is also the order of the messages.
    void Validate(const std::vector<std::string>& tokens) {
        std::vector<std::string>& errors = result_.errors_;
        if (!command_->Subcommands().empty() && !command_->Action())
            errors.push_back("Required command was not provided.");

        for (const Option* option : order_) {
            const Occurrences& given = occurrences_.at(option);
            const std::vector<std::string>& values = given.values;
            if (option->Kind() == ValueKind::TextList) {
                // A list option that got no value is not stored, so WasGiven answers false for it.
                if (!values.empty()) result_.options_[option] = values;
            } else if (option->Kind() == ValueKind::Flag ||
                       (option->Kind() == ValueKind::Boolean && values.empty())) {
                result_.options_[option] = true;
            } else if (values.size() > 1) {
                errors.push_back("Option '" + given.firstToken + "' expects a single argument but " +
                                 std::to_string(values.size()) + " were provided.");
            } else if (values.size() == 1) {
                Converted converted = Convert(option->Kind(), values.front());
                if (converted.failedType) {
                    errors.push_back("Cannot parse argument '" + values.front() + "' for option '" +
                                     std::string(option->Name()) + "' as expected type '" +
                                     converted.failedType + "'.");
                } else {
                    result_.options_[option] = std::move(converted.value);
                }
            }
        }

        for (const auto& [command, argument, text] : argumentTokens_) {
            if (argument->GetArity() == Arity::ZeroOrMore) {
                OptionValue& words = result_.arguments_[argument];
                // The lookup above creates the entry on the first word, so it is turned into an
                // empty list before words are added; later words find the list and extend it.
                if (!std::holds_alternative<std::vector<std::string>>(words))
                    words = std::vector<std::string>();
                std::get<std::vector<std::string>>(words).push_back(text);
                continue;
            }
            Converted converted = Convert(argument->Kind(), text);
            if (converted.failedType) {
                errors.push_back("Cannot parse argument '" + text + "' for command '" +
                                 std::string(command->Name()) + "' as expected type '" +
                                 converted.failedType + "'.");
            } else {
                result_.arguments_[argument] = std::move(converted.value);
            }
        }
        for (const Command* command : path_) {
            const std::span<const Argument* const> arguments = command->Arguments();
            // Starts at the first argument that received no word. One with a default is not
            // missing, since the getters supply the default later.
            for (std::size_t k = argumentsUsed_[command]; k < arguments.size(); ++k) {
                if (arguments[k]->GetArity() == Arity::ExactlyOne && !arguments[k]->DefaultValue())
                    errors.push_back("Required argument '" + std::string(arguments[k]->Name()) +
                                     "' missing for command: '" + std::string(command->Name()) + "'.");
            }
        }

        const Option& version = root_.VersionOption();
        if (occurrences_.contains(&version)) {
            // Checked against the expanded words, so a version option repeated, or one that came
            // from a response file, still counts as alone.
            const bool alone = std::all_of(tokens.begin(), tokens.end(), [&version](const std::string& t) {
                return FindOption({&version}, t);
            });
            // A response file that failed is another argument, reported as such.
            if (alone && errors.empty()) {
                result_.versionRequested_ = true;
            } else if (!alone) {
                errors.push_back(occurrences_.at(&version).firstToken +
                                 " option cannot be combined with other arguments.");
            }
        }

        for (const std::string& token : result_.unmatchedTokens_)
            errors.push_back("Unrecognized command or argument '" + token + "'.");
    }

    const RootCommand& root_;
    ParseResult& result_;
    const Command* command_ = nullptr;
    std::vector<const Command*> path_;
    // The options of the command reached so far, worked out when a token first needs them: most
    // words of a line name sub-commands.
    mutable std::vector<const Option*> options_;
    mutable const Command* optionsFor_ = nullptr;
    // Every option the selected command accepts; empty during the first walk.
    std::vector<const Option*> selectedOptions_;
    std::map<const Option*, Occurrences> occurrences_;
    std::vector<const Option*> order_;
    std::map<const Command*, std::size_t> argumentsUsed_;
    // Argument words in the order typed, with the command that was current at the time, which the
    // error message names.
    std::vector<std::tuple<const Command*, const Argument*, std::string>> argumentTokens_;
};

// A fresh Parser serves each line, so no state carries over. The result keeps pointers into the
// command tree, so the root must outlive it.
ParseResult Parse(const RootCommand& root, const std::vector<std::string>& args) {
    ParseResult result;
    Parser(root, result).Run(args);
    return result;
}

// ---- values ----

namespace {
// Null both when nothing is stored and when the stored value has another type, so asking for the
// text of an integer option gives none instead of throwing.
template <typename T, typename Map, typename Key>
const T* Find(const Map& map, const Key* key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

std::optional<std::string> ParseResult::GetText(const Option& option) const {
    if (const auto* value = Find<std::string>(options_, &option)) return *value;
    return std::nullopt;
}

// An option left out and one given as "false" both answer false; GetBoolean tells the two apart.
bool ParseResult::GetFlag(const Option& option) const {
    const auto* value = Find<bool>(options_, &option);
    return value && *value;
}

std::optional<std::int32_t> ParseResult::GetInteger(const Option& option) const {
    if (const auto* value = Find<std::int32_t>(options_, &option)) return *value;
    return std::nullopt;
}

std::optional<bool> ParseResult::GetBoolean(const Option& option) const {
    if (const auto* value = Find<bool>(options_, &option)) return *value;
    return std::nullopt;
}

std::optional<double> ParseResult::GetDouble(const Option& option) const {
    if (const auto* value = Find<double>(options_, &option)) return *value;
    return std::nullopt;
}

std::vector<std::string> ParseResult::GetList(const Option& option) const {
    if (const auto* value = Find<std::vector<std::string>>(options_, &option)) return *value;
    return {};
}

// Tells whether a value was stored: true for a boolean given as "false", but false for an option
// whose value was missing or did not convert.
bool ParseResult::WasGiven(const Option& option) const {
    return options_.contains(&option);
}

std::optional<std::string> ParseResult::GetText(const Argument& argument) const {
    if (const auto* value = Find<std::string>(arguments_, &argument)) return *value;
    // Unlike an option, an argument falls back to its default when no word was given for it.
    if (const auto fallback = argument.DefaultValue()) return std::string(*fallback);
    return std::nullopt;
}

std::vector<std::string> ParseResult::GetList(const Argument& argument) const {
    if (const auto* value = Find<std::vector<std::string>>(arguments_, &argument)) return *value;
    return {};
}

std::optional<std::int32_t> ParseResult::GetInteger(const Argument& argument) const {
    if (const auto* value = Find<std::int32_t>(arguments_, &argument)) return *value;
    // The default is kept as text and goes through the same conversion as typed input; one that is
    // no 32-bit integer gives none.
    if (const auto fallback = argument.DefaultValue()) return ToInt32(*fallback);
    return std::nullopt;
}

}  // namespace Korvane::Cli::CommandLine
