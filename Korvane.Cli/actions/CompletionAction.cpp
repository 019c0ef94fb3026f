/*
 * Writes a completion script for bash, zsh, fish or PowerShell to standard output. The top-level
 * command names are read from the command tree at run time, while the options in the bash and fish
 * scripts are fixed text that does not follow changes to the tree. Generator() maps a shell's name
 * to the member function that builds its script; ValidateArgs() refuses names without one, and
 * ExecuteAsync() relies on that when it calls the result unchecked.
 */
#include "Korvane.Cli/actions/CompletionAction.h"

#include <initializer_list>
#include <string_view>

#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

namespace {

// Every line, the last included, ends with the platform line end.
class Script {
  public:
    Script& operator()(std::string_view line) {
        text_.append(line).append(Platform::NewLine);
        return *this;
    }
    Script& operator()(std::initializer_list<std::string_view> lines) {
        for (std::string_view line : lines) (*this)(line);
        return *this;
    }
    // Moves the text out and so can be called only on an rvalue, hence std::move(script) at the
    // end of each generator; the script is not used after that.
    std::string Text() && { return std::move(text_); }

  private:
    std::string text_;
};

// With "'" before and after and ", " as separator, the names a and b give 'a', 'b'. No names give
// an empty text.
std::string Joined(const std::vector<std::string>& names, std::string_view before, std::string_view after,
                   std::string_view separator) {
    std::string text;
    for (const std::string& name : names) {
        // Compares addresses and not values, so a later name equal to the first would still get
        // its separator.
        if (&name != &names.front()) text.append(separator);
        text.append(before).append(name).append(after);
    }
    return text;
}

}  // namespace

std::vector<std::string> CompletionAction::GetTopLevelCommands() const {
    std::vector<std::string> names;
    for (const auto& command : root_.Subcommands()) names.emplace_back(command->Name());
    return names;
}

std::string CompletionAction::GenerateBash() const {
    Script script;
    // _init_completion comes from the bash-completion package and fills cur and cword; if it
    // fails, the function returns without suggestions.
    script({"# korvane bash completion", "_korvane_completion() {", "  local cur prev words cword",
            "  _init_completion || return"});
    script("  local commands=\"" + Joined(GetTopLevelCommands(), "", "", " ") + "\"");
    // cword is 1 while the first word after korvane is typed, and that word gets the command
    // names. Later words get the same option list whatever the command is.
    script(
        {"  if [[ ${cword} -eq 1 ]]; then", "    COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))",
         "  else",
         "    COMPREPLY=($(compgen -W \"--api-key --endpoint --output --columns --verbose --no-color --quiet "
         "--yes --limit --page --page-size --all-pages --file\" -- \"$cur\"))",
         "  fi", "}", "complete -F _korvane_completion korvane"});
    return std::move(script).Text();
}

std::string CompletionAction::GenerateZsh() const {
    Script script;
    script({"#compdef korvane", "_korvane() {", "  local -a commands", "  commands=("});
    // Each name becomes one quoted array element. It must hold no single quote, which would end
    // the quoting, and no colon, after which _describe expects a description.
    for (const std::string& name : GetTopLevelCommands()) script("    '" + name + "'");
    script({"  )", "  _arguments '1: :->command' '*: :->args'", "  case $state in",
            "    command) _describe 'command' commands ;;", "    args) _files ;;", "  esac", "}",
            "_korvane"});
    return std::move(script).Text();
}

std::string CompletionAction::GenerateFish() const {
    Script script;
    script("# korvane fish completion");
    // __fish_use_subcommand holds until a subcommand has been typed, so the names are offered only
    // there, and -f keeps file names out. The options below carry no such condition.
    for (const std::string& name : GetTopLevelCommands())
        script("complete -c korvane -f -n '__fish_use_subcommand' -a '" + name + "'");
    script({"complete -c korvane -l api-key -d 'Korvane API key'",
            "complete -c korvane -l endpoint -d 'API endpoint'",
            "complete -c korvane -l output -s o -d 'Output format'",
            "complete -c korvane -l columns -d 'Columns (pipe-separated dot-paths)'",
            "complete -c korvane -l verbose -d 'Show HTTP request/response'",
            "complete -c korvane -l no-color -d 'Disable ANSI colors'",
            "complete -c korvane -l quiet -s q -d 'Suppress output'",
            "complete -c korvane -l yes -s y -d 'Skip confirmation'",
            "complete -c korvane -l limit -d 'Limit results'",
            "complete -c korvane -l all-pages -d 'Fetch all pages'",
            "complete -c korvane -l file -s f -d 'Input file'"});
    return std::move(script).Text();
}

std::string CompletionAction::GeneratePwsh() const {
    Script script;
    script({"# korvane PowerShell completion",
            "Register-ArgumentCompleter -Native -CommandName korvane -ScriptBlock {",
            "  param($wordToComplete, $commandAst, $cursorPosition)"});
    // Gives a PowerShell array such as @('about', 'version'), which the script then filters by the
    // word typed so far; -like ignores case.
    script("  $commands = @(" + Joined(GetTopLevelCommands(), "'", "'", ", ") + ")");
    script({"  $commands | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {",
            "    [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)", "  }",
            "}"});
    return std::move(script).Text();
}

bool CompletionAction::SetupArgs(const ParseResult& parseResult) {
    if (!ActionBase::SetupArgs(parseResult)) return false;
    // A missing shell becomes an empty text, which matches no generator, so ValidateArgs() reports
    // it like an unknown shell.
    Shell = parseResult.GetText(Setup::ShellArgument).value_or("");
    return true;
}

bool CompletionAction::ValidateArgs(const ParseResult&) {
    if (Generator(Shell)) return true;
    WriteError("Shell must be one of: bash, zsh, fish, pwsh", "");
    return false;
}

int CompletionAction::ExecuteAsync() {
    Platform::Console::Out().Write((this->*Generator(Shell))());
    return 0;
}

// Returns null for an unknown shell. The name is lower-cased but not trimmed, so "Bash" finds the
// bash generator and " bash" finds none.
CompletionAction::ScriptGenerator CompletionAction::Generator(std::string_view shell) {
    static const std::pair<std::string_view, ScriptGenerator> generators[] = {
        {"bash", &CompletionAction::GenerateBash},
        {"zsh", &CompletionAction::GenerateZsh},
        {"fish", &CompletionAction::GenerateFish},
        {"pwsh", &CompletionAction::GeneratePwsh}};
    const std::string name = Platform::Unicode::ToLowerInvariant(shell);
    for (const auto& [candidate, generator] : generators) {
        if (name == candidate) return generator;
    }
    return nullptr;
}

}  // namespace Korvane::Cli::Actions
