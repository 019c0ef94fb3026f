/*
 * Takes one run of the program from its arguments to its exit code. Run() loads the .env file, has
 * the command tree built, parses the arguments against it and invokes the result, while Main()
 * stands around it and turns an exception that escapes into a message and exit code 1. Output is
 * flushed before the exit code is settled, so that a failed write to standard output can still
 * turn success into failure.
 */
#include "Korvane.Cli/Program.h"

#include <cstring>
#include <string>
#include <vector>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/DefaultAction.h"
#include "Korvane.Cli/config/DotEnv.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/ExceptionText.h"
#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::Program {

namespace {

// A command group typed without a verb on a machine that has no key yet.
bool OnlyMissingCommandErrors(const CommandLine::ParseResult& result) {
    // Without this test a parse with no errors would pass the loop below unchallenged and count as
    // a missing command.
    if (result.Errors().empty()) return false;
    for (const std::string& error : result.Errors())
        if (error.find("Required command was not provided") == std::string::npos) return false;
    return true;
}

int Run(const std::vector<std::string>& arguments) {
    // Comes before Setup::Root(), whose first call builds the tree and counts on the .env file
    // being loaded.
    Config::DotEnv::Load();
    const CommandLine::RootCommand& root = Setup::Root();
    const CommandLine::ParseResult result = CommandLine::Parse(root, arguments);
    if (OnlyMissingCommandErrors(result) && !Actions::DefaultAction::HasConfig()) {
        auto& err = Platform::Console::Err();
        err.WriteLine("No configuration found for profile 'default'.");
        err.WriteLine("Run 'korvane config create' to set up your API key.");
        err.WriteLine("You can find your API key at " + std::string(Settings::ApiKeyPageUrl));
        err.WriteLine();
    }
    // Also reached after the hint above: the parse errors are still in the result, and the exit
    // code comes from here.
    return CommandLine::Invoke(result);
}

}  // namespace

int Main(const std::vector<std::string>& arguments) {
    Platform::Signals::FailWritesPastTheFileSizeLimit();
    int exitCode;
    try {
        exitCode = Run(arguments);
    } catch (const std::exception& error) {
        // Failures before any command runs (an unreadable .env file, say).
        Platform::Console::Err().WriteLine(
            Platform::Console::ErrorText("Unhandled exception. " + Platform::DescribeException(error)));
        exitCode = 1;
    }
    Platform::Console::FlushAll();
    // A result that never reached its reader (a full disk, say) is no success.
    if (const int error = Platform::Console::Out().WriteError(); error != 0 && exitCode == 0) {
        Platform::Console::Err().WriteLine("Cannot write to standard output: " +
                                           std::string(std::strerror(error)));
        // FlushAll() has already run, so this late message needs a flush of its own.
        Platform::Console::Err().Flush();
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace Korvane::Cli::Program
