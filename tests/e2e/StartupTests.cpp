/*
 * Runs the korvane program with chosen arguments and environment and checks what a user meets
 * before a command does its work: version and help text, parse errors, response files, error
 * reports and the welcome screen. Most tests go through RunWith and read the exit code and the two
 * captured streams; tests that need a terminal, a home directory or another standard output fill a
 * RunOptions themselves. Exit code 1 stands for parse errors and unwritable output, 2 for a
 * refused output type or missing configuration, and 3 for the API's 404. Many expectations compare
 * text from its first byte, so wording, order and stream all count.
 */
#include <gtest/gtest.h>

#include "FakeService.h"
#include "RunKorvane.h"

using namespace Korvane::Tests;

namespace {

// Ends in an empty line, so a test can append the message that follows and match both as one
// prefix of standard error.
const std::string Notice =
    "No configuration found for profile 'default'.\n"
    "Run 'korvane config create' to set up your API key.\n"
    "You can find your API key at https://app.korvane.com/go/settings/apis\n"
    "\n";

// Everything not passed here keeps the RunOptions defaults. A new test that needs more than
// arguments and environment has to build its own RunOptions.
RunResult RunWith(std::vector<std::string> args, std::map<std::string, std::optional<std::string>> env = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.env = std::move(env);
    return RunKorvane(options);
}

// A reverse search from position 0 can match only at index 0, so the rest of the text is never
// scanned. A text shorter than the prefix gives npos and thus false.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

TEST(Startup, VersionOptionPrintsFullVersionWithBuildMetadata) {
    const RunResult r = RunWith({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string(KORVANE_INFORMATIONAL_VERSION) + "\n");
    // The comparison with the macro would hold for whatever version was built. This line pins the
    // number and the plus sign before the build metadata, so it has to change with the version.
    EXPECT_TRUE(StartsWith(r.out, "1.0.4+"));
    EXPECT_EQ(r.err, "");
}

TEST(Startup, VersionWithOtherArgumentsIsAParseError) {
    const RunResult r = RunWith({"--version", "customer"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--version option cannot be combined with other arguments."), std::string::npos);
}

// A group without a verb fails with 1 whether or not there is a key. The key only decides whether
// the notice comes before the error.
TEST(Startup, GroupWithoutVerbPrintsNoticeOnlyWithoutAKey) {
    const RunResult bare = RunWith({"customer"});
    EXPECT_EQ(bare.exitCode, 1);
    // The order matters: first the notice, then the parse error, both on standard error, while the
    // usage text goes to standard output.
    EXPECT_TRUE(StartsWith(bare.err, Notice + "Required command was not provided.\n")) << bare.err;
    EXPECT_NE(bare.out.find("Usage:"), std::string::npos);
    EXPECT_NE(bare.out.find("korvane customer [command] [options]"), std::string::npos) << bare.out;

    const RunResult withKey = RunWith({"customer"}, {{"KORVANE_CLI_API_KEY", "k"}});
    EXPECT_EQ(withKey.exitCode, 1);
    EXPECT_TRUE(StartsWith(withKey.err, "Required command was not provided.\n")) << withKey.err;

    // The notice speaks of the profile "default" alone.
    const RunResult otherProfile = RunWith({"--profile", "staging", "customer"});
    EXPECT_TRUE(StartsWith(otherProfile.err, Notice)) << otherProfile.err;
}

// The group without a verb is an error in the test above. With --help the same input exits with 0
// and leaves standard error empty.
TEST(Startup, HelpWinsOverOtherErrors) {
    const RunResult r = RunWith({"customer", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Manage customers"), std::string::npos);
    EXPECT_NE(r.out.find("Commands:"), std::string::npos);
}

TEST(Startup, RootHelpListsHelpVersionThenGlobalOptionsAndCommands) {
    const RunResult r = RunWith({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Gives the offset of the first occurrence, so the order checks below compare where each
    // option is first mentioned, even if that is outside the option list.
    const auto at = [&](const std::string& text) { return r.out.find(text); };
    ASSERT_NE(at("Korvane CLI \u2014 manage your Korvane account from the command line"), std::string::npos);
    EXPECT_LT(at("--help"), at("--version"));
    EXPECT_LT(at("--version"), at("--api-key"));
    EXPECT_LT(at("--api-key"), at("--profile"));
    // The search starts at the heading, so an earlier mention of customer does not count, and the
    // line break with two spaces demands an entry at the start of its line. Without the heading
    // the start is npos and nothing is found.
    EXPECT_NE(r.out.find("\n  customer", at("Commands:")), std::string::npos);
}

// The suggestion goes to standard output and the parse error to standard error, so a reader of one
// stream sees only its half.
TEST(Startup, MistypedCommandIsSuggested) {
    const RunResult r = RunWith({"custmer", "list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        StartsWith(r.out, "'custmer' was not matched. Did you mean one of the following?\ncustomer\n"))
        << r.out;
    EXPECT_NE(r.err.find("Unrecognized command or argument 'custmer'."), std::string::npos);
    // There is no key here either, yet no notice appears: it belongs to a missing verb, not to an
    // unknown command.
    EXPECT_EQ(r.err.find("No configuration found"), std::string::npos);
}

// The type name in the message is part of the expected text, although the program under test is
// not the one that defines such a type.
TEST(Startup, IntegerOptionTypeError) {
    const RunResult r = RunWith({"customer", "list", "--limit", "abc"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot parse argument 'abc' for option '--limit' as expected type 'System.Int32'."),
              std::string::npos)
        << r.err;
    // The positional id is refused in the same way as the option, with the parse error's code 1
    // and not a code from a request.
    const RunResult id = RunWith({"customer", "get", "abc"});
    EXPECT_EQ(id.exitCode, 1);
}

// The file's comment and empty line give no tokens, the second line splits at its space, and the
// quotes hold one value together. The program therefore sees four arguments: customer, list,
// --output and x y.
TEST(Startup, ResponseFileTokensReplaceTheArgument) {
    TempDir dir;
    const std::string file = dir.Write("args.txt", "# a comment\ncustomer list\n\n--output \"x y\"\n");
    const RunResult r = RunWith({"@" + file}, {{"KORVANE_CLI_API_KEY", "k"}});
    // Code 2 shows that the tokens got past the parser and that only the output type was refused.
    // A response file that does not exist is a parse error with code 1, as checked below.
    EXPECT_EQ(r.exitCode, 2);
    // The report is a JSON line here, so the apostrophes appear as six-character escapes. The
    // doubled backslash in the literal stands for the single one in the output.
    EXPECT_NE(r.err.find("Unsupported output type \\u0027x y\\u0027."), std::string::npos) << r.err;

    const RunResult missing = RunWith({"@" + dir.Path() + "/none.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Response file not found '" + dir.Path() + "/none.txt'."), std::string::npos);
}

// Output that cannot be written (a full disk) fails the run, whatever printed it; a run
// that failed already keeps its own code.
TEST(Startup, UnwritableStandardOutputIsAFailure) {
    FakeService service;
    service.On("GET", "/v1/Customers", FakeResponse::Json(R"([{"id":1}])"));
    service.On("GET", "/v1/Customers/9", FakeResponse::Json(R"({"error":"gone"})", 404));
    const std::string endpoint = service.BaseUrl();
    // A run that would have succeeded must end with 1. The last case has already failed on the
    // 404, so its code 3 must survive the failed write.
    const struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"--version"}, 1},
        {{"customer", "--help"}, 1},
        {{"customer", "list", "--json", "--endpoint", endpoint}, 1},
        {{"customer", "list", "--endpoint", endpoint}, 1},
        {{"customer", "get", "9", "--endpoint", endpoint}, 3},
    };
    for (const Case& c : cases) {
        // Names the case by its second argument, or by the first if there is only one: 1 % 1 is 0
        // for --version, 1 % 2 is 1 for the help case. The argument list must not be empty, as the
        // modulo would then divide by zero.
        SCOPED_TRACE(c.args.at(1 % c.args.size()));
        RunOptions options;
        options.args = c.args;
        options.env = {{"KORVANE_CLI_API_KEY", "k"}};
        // On Linux each write to this device fails with "no space left", which gives a full disk
        // without filling one.
        options.stdoutPath = "/dev/full";
        const RunResult r = RunKorvane(options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        // The 404 case is left out because its standard error is about the API failure.
        if (c.exitCode == 1) {
            EXPECT_EQ(r.err, "Cannot write to standard output: No space left on device\n");
        }
    }
}

// None of these runs has a key. The first two still report the output type, which shows that it is
// checked before the configuration. An output type given as empty text is refused and does not
// fall back to a default.
TEST(Reports, StructuredLineWhenStderrIsRedirected) {
    const RunResult empty = RunWith({"customer", "list", "--output", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_EQ(
        empty.err,
        R"({"error":true,"code":"bad_output_type","message":"Unsupported output type \u0027\u0027.",)"
        R"("hint":"Use one of: table, json, compact-json, colored-json, yaml, markdown, csv-eu, csv-us, tsv, toon."})"
        "\n");

    // Non-ASCII is escaped in the JSON line; --quiet never silences a report.
    const RunResult accented = RunWith({"customer", "list", "-q", "--output", "\xC3\xA9"});
    // The argument is the two UTF-8 bytes C3 A9, which is the one character U+00E9, so the line
    // holds one escape and not two.
    EXPECT_EQ(accented.exitCode, 2);
    EXPECT_NE(accented.err.find(R"("message":"Unsupported output type \u0027\u00E9\u0027.")"),
              std::string::npos)
        << accented.err;

    // The hint repeats the profile name in its command. For the default profile the command
    // carries no name, as the terminal test below shows.
    const RunResult staging = RunWith({"customer", "list", "--profile", "staging"});
    EXPECT_EQ(staging.exitCode, 2);
    EXPECT_EQ(
        staging.err,
        R"({"error":true,"code":"missing_config","message":"No configuration found for profile \u0027staging\u0027.",)"
        R"("hint":"Run \u0027korvane config create staging\u0027, or set KORVANE_CLI_API_KEY. Get a key at )"
        R"(https://app.korvane.com/go/settings/apis"})"
        "\n");
}

// At a terminal the report is text with an indented hint line, and it is read from out, not err.
// An --api-key given as empty text counts as no key.
TEST(Reports, TextFormAtATerminal) {
    RunOptions options;
    options.args = {"customer", "list", "--api-key", ""};
    options.terminal = true;
    const RunResult coloured = RunKorvane(options);
    EXPECT_EQ(coloured.exitCode, 2);
    EXPECT_EQ(coloured.out,
              "\x1b[31mError:\x1b[0m No configuration found for profile 'default'.\n"
              "  Run 'korvane config create', or set KORVANE_CLI_API_KEY. Get a key at "
              "https://app.korvane.com/go/settings/apis\n");

    // Without colour the label has no escape sequences around it. The text form prints the
    // accented character as it is, unlike the JSON line.
    options.args = {"customer", "list", "--output", "\xC3\xA9", "--no-color"};
    EXPECT_TRUE(StartsWith(RunKorvane(options).out, "Error: Unsupported output type '\xC3\xA9'.\n"))
        << RunKorvane(options).out;

    options.args = {"customer", "list", "--api-key", ""};
    // Being set is enough: NO_COLOR turns colour off even with an empty value.
    options.env = {{"NO_COLOR", ""}};
    EXPECT_TRUE(StartsWith(RunKorvane(options).out, "Error: No configuration")) << RunKorvane(options).out;

    // The assignment replaces the whole map, so NO_COLOR is gone again. The value is matched by
    // case: "true" gives the JSON line even at a terminal, while "True" leaves the coloured text.
    options.env = {{"KORVANE_CLI_AGENT", "true"}};
    EXPECT_TRUE(StartsWith(RunKorvane(options).out, R"({"error":true,"code":"missing_config")"));
    options.env = {{"KORVANE_CLI_AGENT", "True"}};
    EXPECT_TRUE(StartsWith(RunKorvane(options).out, "\x1b[31mError:"));
}

// A run without arguments would show the welcome screen and exit with 0. The bad value stops it
// before anything reaches standard output.
TEST(OutputType, EnvironmentOutputIsCheckedForEveryCommand) {
    const RunResult r = RunWith({}, {{"KORVANE_CLI_OUTPUT", "xml"}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("\"code\":\"bad_output_type\""), std::string::npos);
    EXPECT_EQ(r.out, "");
}

// Missing configuration is no failure here, unlike in a command that needs a key: the code is 0,
// the short banner goes to standard output and the report to standard error.
TEST(WelcomeScreen, WithoutConfiguration) {
    const RunResult r = RunWith({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "korvane 1.0.4\n\n");
    EXPECT_TRUE(StartsWith(r.err, R"({"error":true,"code":"missing_config")")) << r.err;
}

// Both argument lists must give the same text, so --json does not change the welcome screen.
TEST(WelcomeScreen, WithAKeyInTheEnvironment) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
        const RunResult r = RunWith(args, {{"KORVANE_CLI_API_KEY", "key"}});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(
            r.out,
            "korvane 1.0.4  https://www.korvane.com\n\nUsage: korvane <command> [options]\n\nExamples:\n"
            "  korvane customer list\n  korvane invoice get 42 --yaml\n  korvane config create staging\n"
            "  korvane --profile staging customer list\n\nFor all commands and options, run: korvane "
            "--help\n");
    }
    // An empty key is no key.
    EXPECT_EQ(RunWith({}, {{"KORVANE_CLI_API_KEY", ""}}).out, "korvane 1.0.4\n\n");
}

TEST(WelcomeScreen, FallsBackToTheProfileFileWhenTheSecretStoreHasNoKey) {
    // With a session bus address the Secret Service store is in use; nothing answers there.
    TempDir home;
    home.Write(".korvane/cli.yaml", "[default]\napiKey=from-file\n");
    RunOptions options;
    options.home = home.Path();
    // The socket path lies in the fresh home directory and is never created, so the connection
    // fails and the key can come only from the file.
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.Path() + "/no-bus"}};
    const RunResult welcome = RunKorvane(options);
    EXPECT_EQ(welcome.exitCode, 0);
    EXPECT_TRUE(StartsWith(welcome.out, "korvane 1.0.4  https://www.korvane.com\n")) << welcome.out;
    EXPECT_EQ(welcome.err, "");

    // The same options with a group but no verb: no notice comes before the error, so this path
    // finds the key in the file too.
    options.args = {"customer"};
    const RunResult group = RunKorvane(options);
    EXPECT_TRUE(StartsWith(group.err, "Required command was not provided.\n")) << group.err;
}
