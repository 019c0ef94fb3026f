/*
 * Carries one command from its parsed options to an exit code, through hooks that derived actions
 * override. RunAsync() calls setup, validation and resource creation in that order and stops at
 * the first that returns false; only then does ExecuteAsync() run, inside the handlers for API,
 * network and cancellation failures. The flags read in SetupArgs() are shared state that the
 * error, warning and confirmation helpers go by, so an override has to call the base version
 * first. Errors and warnings go to standard error.
 */
#include "Korvane.Cli/actions/ActionBase.h"

#include <cstddef>

#include "Korvane.Cli/Settings.h"
#include "Korvane.Cli/http/KorvaneApiException.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/http/NetworkException.h"
#include "Korvane.Cli/options/Options.h"
#include "Korvane.Cli/output/ColumnResolver.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/ExceptionText.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Actions {

namespace Console = Platform::Console;
namespace Environment = Platform::Environment;
namespace Unicode = Platform::Unicode;
using Platform::NewLine;

namespace {
constexpr std::string_view Red = "\x1b[31m";
constexpr std::string_view Yellow = "\x1b[33m";
constexpr std::string_view Reset = "\x1b[0m";
}  // namespace

ActionBase::~ActionBase() = default;

// Returns 2 for refused arguments, 1 when resources cannot be created and 130 after an interrupt;
// HTTP failures get their code from MapHttpStatusToExitCode(). Nothing is printed when a hook
// returns false, so the hook has to report the reason itself. The hooks run outside the try block:
// an exception from them, or one of another type from ExecuteAsync(), passes on to the caller.
int ActionBase::RunAsync(const ParseResult& parseResult, const Platform::CancellationToken& token) {
    // Stored first, so that the hooks and the cancellation handler below see this run's token.
    CancellationToken = token;
    if (!SetupArgs(parseResult)) return 2;
    if (!ValidateArgs(parseResult)) return 2;
    if (!CreateResources()) return 1;
    try {
        return ExecuteAsync();
    } catch (const Http::KorvaneApiException& error) {
        const int status = error.StatusCode();
        const auto [code, hint] = ClassifyHttpStatus(status);
        EmitError(code, status, "API request failed with HTTP " + std::to_string(status) + ".", hint,
                  ParseDetail(error.ResponseBody()));
        if (verbose_) Console::Err().WriteLine(Console::ErrorText(Platform::DescribeException(error)));
        return MapHttpStatusToExitCode(status);
    } catch (const Http::NetworkException& error) {
        EmitError("network_error", std::nullopt, std::string("Network error: ") + error.what(),
                  "Check connectivity and --endpoint.", std::nullopt);
        if (verbose_) Console::Err().WriteLine(Console::ErrorText(Platform::DescribeException(error)));
        return 1;
    } catch (const Platform::OperationCanceledException&) {
        // An interrupt cancels the run's token; any other cancellation is the request limit.
        if (CancellationToken.IsCancellationRequested()) return 130;
        EmitError("timeout", std::nullopt, "Request timed out.",
                  "The request timed out. Retry, or narrow the query with --limit.", std::nullopt);
        return 1;
    }
}

// After a completed call, another one returns at once, so an override of DisposeResources() need
// not guard against running twice.
void ActionBase::Dispose() {
    if (disposed_) return;
    DisposeResources();
    disposed_ = true;
}

bool ActionBase::SetupArgs(const ParseResult& parseResult) {
    // NO_COLOR counts by being set, not by its value: NO_COLOR=0 turns colors off as well. NoColor
    // has to be known before the output type is checked, because the error report at the end uses
    // it.
    NoColor = parseResult.GetFlag(Setup::NoColorOption) || Environment::Variable("NO_COLOR").has_value();
    verbose_ = parseResult.GetFlag(Setup::VerboseOption);
    Quiet = parseResult.GetFlag(Setup::QuietOption);
    Yes = parseResult.GetFlag(Setup::YesOption);
    // This is static state of ColumnResolver, so it holds for the whole process and not just for
    // this action.
    Output::ColumnResolver::ShowTime = parseResult.GetFlag(Setup::ShowTimeOption);

    // The shorthand flags win over --output, by their rank, wherever they stand.
    std::optional<std::string> name;
    // ShorthandOptions and ShorthandForms are read with the same index, so both must list the
    // forms in the same order. The lowest rank wins: with the flags of rank 0 and 2 both given,
    // the loop stops after rank 0.
    for (std::size_t rank = 0; rank < Output::ShorthandCount && !name; ++rank) {
        if (parseResult.GetFlag(Setup::ShorthandOptions[rank]))
            name = std::string(Output::ShorthandForms[rank].name);
    }
    if (!name) name = parseResult.GetText(Setup::OutputOption);
    // Taken before the environment is read, so a form that comes from KORVANE_CLI_OUTPUT does not
    // count as explicit.
    OutputExplicit = name.has_value();
    if (!name) {
        name = Environment::Variable("KORVANE_CLI_OUTPUT");
    }
    if (TryParseOutputType(name, OutputType)) return true;
    std::string hint = "Use one of: ";
    Output::AppendFormNames(hint);
    hint += '.';
    EmitError("bad_output_type", std::nullopt, "Unsupported output type '" + name.value_or("") + "'.", hint,
              std::nullopt);
    return false;
}

bool ActionBase::ValidateArgs(const ParseResult&) {
    return true;
}
bool ActionBase::CreateResources() {
    return true;
}
void ActionBase::DisposeResources() {}

// An absent name means a table and counts as success. A name that matches no form gives false and
// leaves `type` as it was. Trimming and lower-casing come first, so " YAML " is looked up as
// "yaml".
bool ActionBase::TryParseOutputType(const std::optional<std::string>& name, Output::OutputType& type) {
    if (!name) {
        type = Output::OutputType::Table;
        return true;
    }
    const std::string normalized = Unicode::ToLowerInvariant(Unicode::Trim(*name));
    for (const Output::OutputForm& form : Output::OutputForms) {
        if (form.AnswersTo(normalized)) {
            type = form.type;
            return true;
        }
    }
    return false;
}

// Gives the code and the hint for the error report. An empty hint, as for status 500, is left out
// by EmitError(). The exit code is chosen separately, so a status added here may need a case in
// MapHttpStatusToExitCode() too.
std::pair<std::string, std::string> ActionBase::ClassifyHttpStatus(int status) {
    switch (status) {
        case 400:
        case 422:
            return {"validation_error",
                    "Request body rejected. Run 'korvane schema <entity> create' for the expected shape."};
        case 401:
        case 403:
            return {"unauthorized", "API key is invalid or lacks permission. Check it with 'korvane hello'."};
        case 404:
            return {"not_found",
                    "The id does not exist. Use 'korvane <entity> list' or 'korvane <entity> find' to locate "
                    "it."};
        case 409:
            return {
                "conflict",
                "The resource is in a state that forbids this operation (for example, already finalized)."};
        default:
            return {"api_error", ""};
    }
}

// Lets scripts tell a refused key (4), a missing record (3) and a conflict (5) apart. Other
// statuses give 1, including 400 and 422, although these have their own report code; 2 is kept for
// bad arguments in RunAsync().
int ActionBase::MapHttpStatusToExitCode(int status) {
    switch (status) {
        case 401:
        case 403:
            return 4;
        case 404:
            return 3;
        case 409:
            return 5;
        default:
            return 1;
    }
}

// Prepares a response body for the report. An absent or blank body and the JSON text null give no
// detail. Valid JSON keeps its structure, and other text, such as an HTML error page, becomes one
// JSON string so that it is still shown.
std::optional<Json::Value> ActionBase::ParseDetail(const std::optional<std::string>& body) {
    if (!body || Unicode::Trim(*body).empty()) return std::nullopt;
    try {
        Json::Value detail = Json::Parse(*body);
        if (detail.IsNull()) return std::nullopt;
        return detail;
    } catch (const Json::ParseError&) {
        return Json::Value::String(*body);
    }
}

// Chooses JSON over readable text when standard error is redirected or when KORVANE_CLI_AGENT is
// exactly "1" or "true"; "TRUE" does not count. An unset variable equals neither.
bool ActionBase::StructuredErrors() const {
    if (Console::IsErrorRedirected()) return true;
    const std::optional<std::string> agent = Environment::Variable("KORVANE_CLI_AGENT");
    return agent == "1" || agent == "true";
}

// Builds the whole report in one string and writes it with a single call. In the JSON form
// statusCode, hint and detail appear only when they have a value, so a reader of the report must
// not rely on them; error, code and message are there each time.
void ActionBase::EmitError(std::string_view code, std::optional<int> status, std::string_view message,
                           std::string_view hint, const std::optional<Json::Value>& detail) const {
    std::string text;
    if (StructuredErrors()) {
        Json::Value report = Json::Value::Object();
        report.Members().emplace_back("error", Json::Value::Bool(true));
        report.Members().emplace_back("code", Json::Value::String(std::string(code)));
        if (status) report.Members().emplace_back("statusCode", Json::Value::Number(std::int64_t{*status}));
        report.Members().emplace_back("message", Json::Value::String(std::string(message)));
        if (!hint.empty()) report.Members().emplace_back("hint", Json::Value::String(std::string(hint)));
        if (detail) report.Members().emplace_back("detail", *detail);
        Json::Write(text, report, false);
        text += NewLine;
    } else {
        if (NoColor) {
            text += "Error: ";
        } else {
            text += Red;
            text += "Error:";
            text += Reset;
            text += ' ';
        }
        text += Console::ErrorText(message);
        text += NewLine;
        if (detail) {
            text += "  ";
            Json::Write(text, *detail, false);
            text += NewLine;
        }
        if (!hint.empty()) {
            text += "  ";
            text += Console::ErrorText(hint);
            text += NewLine;
        }
    }
    Console::Err().Write(text);
}

void ActionBase::WriteError(std::string_view message, std::string_view hint) const {
    EmitError("usage_error", std::nullopt, message, hint, std::nullopt);
}

// The profile name joins the suggested command unless it is the default one: for "work" the hint
// says 'korvane config create work', for "default" just 'korvane config create'.
void ActionBase::WriteNoConfig(std::string_view profileName) const {
    std::string hint = "Run 'korvane config create";
    if (profileName != "default") hint.append(" ").append(profileName);
    hint.append("', or set KORVANE_CLI_API_KEY. Get a key at ").append(Settings::ApiKeyPageUrl);
    EmitError("missing_config", std::nullopt,
              "No configuration found for profile '" + std::string(profileName) + "'.", hint, std::nullopt);
}

// Quiet silences warnings here, while EmitError() does not look at it, so errors still appear.
void ActionBase::WriteWarning(std::string_view message) const {
    if (Quiet) return;
    std::string text =
        NoColor ? std::string("Warning: ") : std::string(Yellow) + "Warning:" + std::string(Reset) + " ";
    text += Console::ErrorText(message);
    Console::Err().WriteLine(text);
}

// True means go ahead. --yes settles it before anything is asked. With redirected input no
// question is put, so a script does not wait for an answer; the refusal is reported instead. The
// end of input and answers other than y or Y, "yes" included, count as no.
bool ActionBase::ConfirmDestructive(std::string_view question) const {
    if (Yes) return true;
    if (Console::IsInputRedirected()) {
        EmitError("confirmation_required", std::nullopt, std::string(question) + " Confirmation required.",
                  "Re-run with --yes to confirm non-interactively.", std::nullopt);
        return false;
    }
    Console::Err().Write(Console::ErrorText(question) + " [y/N] ");
    const std::optional<std::string> answer = Console::ReadLine();
    if (!answer) return false;
    const std::string_view trimmed = Unicode::Trim(*answer);
    return trimmed == "y" || trimmed == "Y";
}

namespace {

// Keys from the terminal without echo until Enter (or the end of input); none when the user
// pressed Ctrl+C.
std::optional<std::string> ReadSecret() {
    Console::RawInputScope raw;
    // Holds whole code points, so Backspace takes away a full character and not one byte of it:
    // "é" is two bytes in UTF-8 but one element here. The conversion to UTF-8 waits until the
    // entry is complete.
    std::u32string entry;
    // Ends when ReadKey() gives nothing or the key is Enter, so Enter is not stored. What was
    // typed before the end of input still counts as the entry.
    for (std::optional<Console::KeyPress> key; (key = Console::ReadKey()) && !key->Enter;) {
        if (key->CKey && key->Control) {
            Console::Out().WriteLine();
            return std::nullopt;
        }
        if (key->Backspace) {
            if (!entry.empty()) entry.pop_back();
        } else if (!key->NoCharacter) {
            entry.push_back(key->Character);
        }
    }
    // The user's Enter was not echoed, so without this line end the next output would continue on
    // the line of the prompt.
    Console::Out().WriteLine();
    std::string text;
    for (const char32_t c : entry) Unicode::AppendUtf8(text, c);
    return text;
}

}  // namespace

// A value given on the command line wins, and with redirected input the current value is taken
// without a prompt. A blank answer keeps `current`, which may itself be absent, so an empty result
// means either that there is no value or that Ctrl+C was pressed at a secret prompt. Other answers
// are returned as typed, not trimmed.
std::optional<std::string> ActionBase::PromptOrUse(std::string_view label,
                                                   const std::optional<std::string>& given,
                                                   const std::optional<std::string>& current,
                                                   PromptKind kind) const {
    if (given) return given;
    if (Console::IsInputRedirected()) return current;
    std::string prompt(label);
    if (current) {
        // Four stars whatever the length of the secret, so the prompt does not show how long it is
        // either.
        const std::string shown =
            kind == PromptKind::Secret ? std::string("****") : Http::WithoutUserInfo(*current);
        prompt.append(" [").append(Console::OutputText(shown)).append("]");
    }
    prompt += ": ";
    Console::Out().Write(prompt);
    std::optional<std::string> entry;
    if (kind == PromptKind::Secret) {
        entry = ReadSecret();
        if (!entry) return std::nullopt;  // Ctrl+C: the caller gives up
    } else {
        entry = Console::ReadLine();
    }
    if (!entry || Unicode::Trim(*entry).empty()) return current;
    return entry;
}

}  // namespace Korvane::Cli::Actions
