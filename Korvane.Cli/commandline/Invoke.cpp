#include "Korvane.Cli/commandline/CommandLine.h"
#include "Korvane.Cli/commandline/Suggestions.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/ExceptionText.h"
#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::CommandLine {

namespace {

namespace Console = Platform::Console;

// The parser's own failure lines are red at a terminal, whatever the colour settings say.
void WriteFailureLine(std::string_view text) {
    const std::string shown = Console::ErrorText(text);
    if (Console::IsOutputRedirected()) {
        Console::Err().WriteLine(shown);
    } else {
        Console::Err().WriteLine("\x1b[31m" + shown + "\x1b[0m");
    }
}

void WriteHelp(const Command& command) {
    Console::Out() << HelpText(command, Console::TerminalWidth());
}

int ReportParseErrors(const Command& command, const std::vector<std::string>& unmatched,
                      const std::vector<std::string>& errors) {
    for (const std::string& token : unmatched) {
        const std::vector<std::string> candidates = TypoCandidates(command, token);
        if (candidates.empty()) continue;
        Console::Out() << "'" << Console::OutputText(token)
                       << "' was not matched. Did you mean one of the following?" << Platform::NewLine;
        for (const std::string& candidate : candidates) Console::Out().WriteLine(candidate);
    }
    for (const std::string& error : errors) WriteFailureLine(error);
    Console::Err().WriteLine();
    WriteHelp(command);
    return 1;
}

int RunAction(const CommandAction& action, const ParseResult& result) {
    Platform::CancellationSource source;
    try {
        return Platform::Signals::RunInterruptible(source, [&] { return action(result, source.Token()); });
    } catch (const Platform::OperationCanceledException&) {
        return 1;
    } catch (const std::exception& error) {
        WriteFailureLine("Unhandled exception: " + Platform::DescribeException(error));
    } catch (...) {
        WriteFailureLine("Unhandled exception: unknown exception");
    }
    return 1;
}

// Exactly one action runs: the suggest directive, help, version, the error report, or the command's.
int InvokeOne(const ParseResult& result, bool help, bool version,
              const std::optional<std::vector<std::string>>& suggestions,
              const std::vector<std::string>& unmatched, std::string_view versionText) {
    const Command& command = result.SelectedCommand();
    // The directive completes the line rather than running it, whatever the line holds.
    if (suggestions) {
        for (const std::string& candidate : *suggestions) Console::Out().WriteLine(candidate);
        return 0;
    }
    if (help) {
        WriteHelp(command);
        return 0;
    }
    if (version) {
        Console::Out().WriteLine(versionText);
        return 0;
    }
    // Tested after help and version, so either of those wins over errors still held in the result.
    if (!result.Errors().empty()) return ReportParseErrors(command, unmatched, result.Errors());
    // A command without an action does nothing and counts as success.
    if (!command.Action()) return 0;
    return RunAction(command.Action(), result);
}

}  // namespace

// As a friend of ParseResult, this function can read the private members; the helper receives them
// as parameters.
int Invoke(const ParseResult& result) {
    const int exitCode =
        InvokeOne(result, result.helpRequested_, result.versionRequested_, result.suggestDirective_,
                  result.unmatchedTokens_, result.root_->VersionText());
    // Runs after every branch, before the exit code goes back to the caller, so buffered text is
    // written even when the caller ends the process next.
    Console::FlushAll();
    return exitCode;
}

}  // namespace Korvane::Cli::CommandLine
