/*
 * Checks how an action is run and how its failures reach the user. ScriptedAction replaces the
 * steps with scripted answers and records their order, while RunCapturingErrors runs it on an
 * empty command line and collects standard error. The tests on top of these cover the order of
 * steps, exit codes, error reports and disposal. The remaining ones call static helpers directly
 * with tables of inputs: HTTP status, error detail, output format and version text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Korvane.Cli/Setup.h"
#include "Korvane.Cli/actions/AboutAction.h"
#include "Korvane.Cli/actions/ActionBase.h"
#include "Korvane.Cli/http/KorvaneApiException.h"
#include "Korvane.Cli/http/NetworkException.h"
#include "Korvane.Cli/platform/Console.h"

using namespace Korvane::Cli;
using Actions::ActionBase;
using CommandLine::ParseResult;
using Output::OutputType;

namespace {

// An action whose steps answer as scripted and record that they ran.
class ScriptedAction : public ActionBase {
  public:
    // All steps succeed by default, so a test changes just the answer it is about.
    bool setupAnswer = true, validateAnswer = true, createAnswer = true;
    std::function<int()> execute = [] { return 0; };
    std::string steps;
    // Points to a counter outside the action, so the count can still be read after the action is
    // destroyed.
    int* disposals = nullptr;

  protected:
    bool SetupArgs(const ParseResult& parseResult) override {
        steps += "setup ";
        // The base class's own setup stands on the left of && so that it runs even when the script
        // refuses; the step succeeds when both agree.
        return ActionBase::SetupArgs(parseResult) && setupAnswer;
    }
    bool ValidateArgs(const ParseResult&) override {
        steps += "validate ";
        return validateAnswer;
    }
    bool CreateResources() override {
        steps += "create ";
        return createAnswer;
    }
    void DisposeResources() override {
        if (disposals) ++*disposals;
    }
    int ExecuteAsync() override {
        steps += "execute";
        return execute();
    }
};

const CommandLine::ParseResult& BareParse() {
    // Parsed once and shared, since the tests need a valid result but no arguments.
    static const CommandLine::ParseResult result = CommandLine::Parse(Setup::Root(), {});
    return result;
}

// Runs the action and answers its exit code; what it wrote to standard error lands in `err`.
int RunCapturingErrors(ScriptedAction& action, const Platform::CancellationToken& token, std::string& err) {
    // GoogleTest allows one capture of standard error at a time, so both ways out of this function
    // must end it.
    testing::internal::CaptureStderr();
    int exitCode = -1;
    try {
        exitCode = action.RunAsync(BareParse(), token);
    } catch (...) {
        // The console is flushed before the capture is read, otherwise buffered text would be
        // missed here and land in a later capture. `err` is filled in before rethrowing, so a
        // caller expecting the exception can still check what was written.
        Platform::Console::FlushAll();
        err = testing::internal::GetCapturedStderr();
        throw;
    }
    Platform::Console::FlushAll();
    err = testing::internal::GetCapturedStderr();
    return exitCode;
}

}  // namespace

// A refused setup or validation gives 2 and a refused creation 1. The recorded steps show that
// nothing after the refusal ran: with validation refused they end at "setup validate ".
TEST(ActionBase, RunStopsAtTheFirstRefusingStep) {
    struct Case {
        bool setup, validate, create;
        int exitCode;
        const char* steps;
    } cases[] = {
        {false, true, true, 2, "setup "},
        {true, false, true, 2, "setup validate "},
        {true, true, false, 1, "setup validate create "},
        {true, true, true, 7, "setup validate create execute"},
    };
    for (const auto& c : cases) {
        ScriptedAction action;
        action.setupAnswer = c.setup;
        action.validateAnswer = c.validate;
        action.createAnswer = c.create;
        // 7 differs from the refusal codes, so seeing it proves that the execution's own result is
        // passed through.
        action.execute = [] { return 7; };
        std::string err;
        EXPECT_EQ(RunCapturingErrors(action, {}, err), c.exitCode) << c.steps;
        EXPECT_EQ(action.steps, c.steps);
        EXPECT_EQ(err, "") << c.steps;
    }
}

TEST(ActionBase, FailuresOfTheExecutionBecomeReportsAndExitCodes) {
    Platform::CancellationSource interrupted;
    // Cancelled before the run starts, so the token in the last row already reports the interrupt
    // when the exception arrives.
    interrupted.Cancel();
    struct Case {
        const char* name;
        std::function<int()> execute;
        Platform::CancellationToken token;
        int exitCode;
        std::string err;
    } cases[] = {
        {"API error",
         []() -> int { throw Http::KorvaneApiException(409, "{\"state\":\"final\"}"); },
         {},
         5,
         R"({"error":true,"code":"conflict","statusCode":409,"message":"API request failed with HTTP 409.",)"
         R"("hint":"The resource is in a state that forbids this operation (for example, already finalized).",)"
         R"("detail":{"state":"final"}})"
         "\n"},
        {"network failure",
         []() -> int { throw Http::NetworkException("Could not resolve host: x"); },
         {},
         1,
         R"({"error":true,"code":"network_error","message":"Network error: Could not resolve host: x",)"
         R"("hint":"Check connectivity and --endpoint."})"
         "\n"},
        {"time-out",
         []() -> int { throw Platform::OperationCanceledException("limit"); },
         {},
         1,
         R"({"error":true,"code":"timeout","message":"Request timed out.",)"
         R"("hint":"The request timed out. Retry, or narrow the query with --limit."})"
         "\n"},
        // A time-out while the run is being interrupted counts as the interrupt.
        {"interrupt", []() -> int { throw Platform::OperationCanceledException("limit"); },
         interrupted.Token(), 130, ""},
    };
    // The last two rows throw the same exception and differ in the token alone: an idle token
    // gives exit code 1 and a timeout report, the cancelled one gives 130 and no output.
    for (const auto& c : cases) {
        ScriptedAction action;
        action.execute = c.execute;
        std::string err;
        EXPECT_EQ(RunCapturingErrors(action, c.token, err), c.exitCode) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
    }

    // Anything else is left to the parser's handler of unexpected failures.
    ScriptedAction action;
    // logic_error is not among the failures that RunAsync reports, so it must come out unchanged
    // and with nothing written.
    action.execute = []() -> int { throw std::logic_error("bug"); };
    std::string err;
    EXPECT_THROW(RunCapturingErrors(action, {}, err), std::logic_error);
    EXPECT_EQ(err, "");
}

TEST(ActionBase, BoundCommandDisposesItsActionOnceWhateverTheOutcome) {
    for (const bool fails : {false, true}) {
        int disposals = 0;
        CommandLine::RootCommand root("tool", "", "1");
        CommandLine::Command& command = root.Add("probe", "");
        // The factory gives the action away through a unique_ptr, so the test has no hold on it
        // afterwards and counts through `disposals`.
        Setup::Bind(command, [&] {
            auto action = std::make_unique<ScriptedAction>();
            action->disposals = &disposals;
            if (fails) action->execute = []() -> int { throw std::runtime_error("unexpected"); };
            return std::unique_ptr<ActionBase>(std::move(action));
        });
        if (fails) {
            // The exception has to pass through the bound command, and the count below shows that
            // disposal happened on the way.
            EXPECT_THROW(command.Action()(BareParse(), {}), std::runtime_error);
        } else {
            EXPECT_EQ(command.Action()(BareParse(), {}), 0);
        }
        EXPECT_EQ(disposals, 1) << fails;
    }

    int disposals = 0;
    ScriptedAction action;
    action.disposals = &disposals;
    action.Dispose();
    // A second call must do nothing, so the count stays at 1.
    action.Dispose();
    EXPECT_EQ(disposals, 1);
}

// 400 and 422 share one class, as do 401 and 403. Statuses without an entry of their own, here
// 500, 418 and 302, fall back to "api_error" with exit code 1 and no hint.
TEST(ActionBase, HttpStatusTables) {
    struct Case {
        int status;
        const char* code;
        int exitCode;
        bool hasHint;
    } cases[] = {
        {400, "validation_error", 1, true}, {422, "validation_error", 1, true},
        {401, "unauthorized", 4, true},     {403, "unauthorized", 4, true},
        {404, "not_found", 3, true},        {409, "conflict", 5, true},
        {500, "api_error", 1, false},       {418, "api_error", 1, false},
        {302, "api_error", 1, false},
    };
    for (const auto& c : cases) {
        const auto [code, hint] = ActionBase::ClassifyHttpStatus(c.status);
        EXPECT_EQ(code, c.code) << c.status;
        // The table checks just whether a hint exists; the exact wording is compared for 404
        // below.
        EXPECT_EQ(!hint.empty(), c.hasHint) << c.status;
        EXPECT_EQ(ActionBase::MapHttpStatusToExitCode(c.status), c.exitCode) << c.status;
    }
    EXPECT_EQ(ActionBase::ClassifyHttpStatus(404).second,
              "The id does not exist. Use 'korvane <entity> list' or 'korvane <entity> find' to locate it.");
}

TEST(ActionBase, ParseDetail) {
    // A missing body, one of white space and a JSON null all count as no detail.
    EXPECT_FALSE(ActionBase::ParseDetail(std::nullopt));
    EXPECT_FALSE(ActionBase::ParseDetail(std::string("  \n ")));
    EXPECT_FALSE(ActionBase::ParseDetail(std::string("null")));
    // The number must keep its spelling: 1.50 may not come back as 1.5.
    EXPECT_EQ(Json::ToCompact(*ActionBase::ParseDetail(std::string(R"({"error":"x","n":1.50})"))),
              R"({"error":"x","n":1.50})");
    // A body that is not JSON is kept whole as a string value. The assertion stops the test before
    // an empty result would be dereferenced.
    const auto html = ActionBase::ParseDetail(std::string("<html>oops</html>"));
    ASSERT_TRUE(html && html->IsString());
    EXPECT_EQ(html->Text(), "<html>oops</html>");
}

// No name at all means Table, while an empty or blank name is refused. " JSON " shows that
// surrounding spaces and case are ignored, but a space inside, as in "colored json", is not
// accepted as a hyphen.
TEST(ActionBase, TryParseOutputType) {
    struct Case {
        std::optional<std::string> name;
        bool ok;
        OutputType type;
    } cases[] = {
        {std::nullopt, true, OutputType::Table},
        {"table", true, OutputType::Table},
        {" JSON ", true, OutputType::Json},
        {"compact-json", true, OutputType::CompactJson},
        {"CompactJson", true, OutputType::CompactJson},
        {"colored-json", true, OutputType::ColoredJson},
        {"coloredjson", true, OutputType::ColoredJson},
        {"yml", true, OutputType::Yaml},
        {"yaml", true, OutputType::Yaml},
        {"md", true, OutputType::Markdown},
        {"markdown", true, OutputType::Markdown},
        {"csv-eu", true, OutputType::CsvEu},
        {"csveu", true, OutputType::CsvEu},
        {"csv", true, OutputType::CsvUs},
        {"csv-us", true, OutputType::CsvUs},
        {"csvus", true, OutputType::CsvUs},
        {"tsv", true, OutputType::Tsv},
        {"toon", true, OutputType::Toon},
        {"", false, OutputType::Table},
        {"  ", false, OutputType::Table},
        {"xml", false, OutputType::Table},
        {"colored json", false, OutputType::Table},
    };
    for (const auto& c : cases) {
        // Starts as something other than Table, so the rows expecting Table fail if the function
        // leaves the value unset.
        OutputType type = OutputType::Toon;
        EXPECT_EQ(ActionBase::TryParseOutputType(c.name, type), c.ok) << c.name.value_or("<none>");
        // After a refusal the type is not compared; Table in those rows is a filler.
        if (c.ok) {
            EXPECT_EQ(type, c.type) << *c.name;
        }
    }
}

TEST(AboutAction, VersionFromBuild) {
    EXPECT_EQ(Actions::AboutAction::GetVersion("1.0.4+abc123", "1.0.4.0"), "1.0.4");
    EXPECT_EQ(Actions::AboutAction::GetVersion("2.1.0", "2.1.0.0"), "2.1.0");
    EXPECT_EQ(Actions::AboutAction::GetVersion("", "3.2.1.7"), "3.2.1");
    EXPECT_EQ(Actions::AboutAction::GetVersion("", ""), "0.0.0");
    // Without arguments the answer comes from the build itself, so this expectation has to change
    // along with the product's version.
    EXPECT_EQ(Actions::AboutAction::GetVersion(), "1.0.4");
}
