/*
 * Runs the command-line program with mistyped, malformed or interrupted commands and checks the
 * exit code and the text a user would see. Parse errors are tried both at a terminal and with
 * redirected output, because colour, wrapping and the stream that holds the message differ between
 * the two. Terminal runs are checked through out, redirected ones through err and out separately.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <sstream>

#include "FakeService.h"
#include "Korvane.Cli/platform/Unicode.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;

namespace {

constexpr const char* Key = "key-e2e-parser-5b1e";

// The carriage return is dropped because a terminal ends lines with CR LF and it would count
// towards the width. A final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(ParserAtATerminal, ParseErrorsAreRedWhateverNoColorSaysAndHelpFitsTheWidth) {
    RunOptions options;
    options.args = {"custmer"};
    options.terminal = true;
    options.terminalColumns = 40;
    options.env = {{"NO_COLOR", "1"}, {"KORVANE_CLI_API_KEY", Key}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\x1b[31mUnrecognized command or argument 'custmer'.\x1b[0m"), std::string::npos)
        << r.out;
    const std::size_t help = r.out.find("Description:");
    ASSERT_NE(help, std::string::npos);
    // Measuring starts at the help, since the error line before it is 43 characters long and is
    // not held to the 40 columns.
    for (const std::string& line : Lines(r.out.substr(help))) {
        EXPECT_LE(Korvane::Cli::Platform::Unicode::Utf16Length(line), 40u) << line;
    }

    // Redirected: no colour and no wrapping.
    const RunResult redirected = RunKorvane({"custmer"});
    EXPECT_EQ(redirected.err, "Unrecognized command or argument 'custmer'.\n\n");
    // At 65 characters this line would be broken if the 40-column rule applied here too.
    EXPECT_NE(redirected.out.find("\n  Korvane CLI — manage your Korvane account from the command line\n"),
              std::string::npos);
}

TEST(ParserAtATerminal, AHostileTokenIsEchoedWithVisibleEscapes) {
    RunOptions options;
    options.args = {"custom\x1b\x07"};
    options.terminal = true;
    options.env = {{"KORVANE_CLI_API_KEY", Key}};
    const RunResult r = RunKorvane(options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.out.find("'custom\\e\\u0007' was not matched. Did you mean one of the following?\ncustomer\n"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\x1b[31mUnrecognized command or argument 'custom\\e\\u0007'.\x1b[0m"),
              std::string::npos)
        << r.out;
    // ESC cannot be checked this way, because the red colour around the message uses it.
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
}

TEST(ParserSuggestions, EveryAliasIsACandidateOfItsOwn) {
    const struct {
        std::vector<std::string> args;
        std::string suggested;  // the names offered, one a line
    } cases[] = {
        {{"customer", "list", "--ym"}, "--yes\n--yaml\n--md\n-y\n"},
        {{"customer", "get", "1", "2"}, "-h\n/h\n-?\n/?\n-o\n-q\n-y\n-f\n-p\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunKorvane(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // The unmatched token has to be the last argument of a row.
        const std::string header =
            "'" + c.args.back() + "' was not matched. Did you mean one of the following?\n";
        // Matching through to "Description:" fixes the whole list and its order, so one extra name
        // fails the row.
        EXPECT_TRUE(r.out.starts_with(header + c.suggested + "Description:")) << r.out;
    }
}

TEST(ParserFailures, AnUnexpectedFailureOfACommandIsReportedWithItsType) {
    RunOptions options;
    options.args = {"customer", "list", "--endpoint", "::not-a-url"};
    options.env = {{"KORVANE_CLI_API_KEY", Key}};
    const RunResult redirected = RunKorvane(options);
    EXPECT_EQ(redirected.exitCode, 1);
    EXPECT_TRUE(redirected.err.starts_with("Unhandled exception: std::invalid_argument: ")) << redirected.err;
    EXPECT_EQ(redirected.err.find(Key), std::string::npos);
    EXPECT_EQ(redirected.out, "");

    options.terminal = true;
    const RunResult terminal = RunKorvane(options);
    EXPECT_EQ(terminal.exitCode, 1);
    EXPECT_TRUE(terminal.out.starts_with("\x1b[31mUnhandled exception: std::invalid_argument: "))
        << terminal.out;
}

TEST(ParserSignals, ACommandThatStopsInTimeAfterATerminationRequestKeepsItsOwnExitCode) {
    FakeService service;
    // The reply would come after 30 seconds, past the 20-second limit, so a run that ignores the
    // signal cannot pass by finishing normally.
    service.On("GET", "/v1/Customers", FakeResponse{.delay = std::chrono::seconds(30)});
    RunOptions options;
    options.args = {"customer", "list", "--endpoint", service.BaseUrl()};
    options.env = {{"KORVANE_CLI_API_KEY", Key}};
    options.signal = SIGTERM;
    options.signalAfterMs = 1500;  // late enough for a loaded machine to be in the request
    options.timeoutSeconds = 20;
    const RunResult r = RunKorvane(options);
    // The request observes the cancellation and the run ends as an interrupted one.
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
}
