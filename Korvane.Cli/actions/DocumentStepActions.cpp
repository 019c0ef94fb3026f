/*
 * Carries out the steps on a single stored document: posting a state change, and fetching its PDF
 * and saving it to disk. Both build their address with DocumentPath from the row they were given.
 * A state change may stop at a question before any request, while a download passes its answer to
 * SavePdf, which unwraps, decodes, writes and reports in that order.
 */
#include "Korvane.Cli/actions/DocumentStepActions.h"

#include <array>
#include <stdexcept>

#include "Korvane.Cli/actions/RecordActions.h"
#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Base64.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Actions {

namespace Console = Platform::Console;

namespace {

// For example, "/v1/SaleInvoices", 42 and "Finalize" give "/v1/SaleInvoices/42/Finalize".
std::string DocumentPath(std::string_view collection, std::int32_t id, std::string_view step) {
    return RecordPath(collection, id) + "/" + std::string(step);
}

// The Base64 text of a download answer.
std::string ContentOf(const std::string& responseText) {
    Json::Value answer;
    try {
        answer = Json::Parse(responseText);
    } catch (const Json::ParseError& error) {
        // Rethrown with context, so the message says that the download answer was at fault and
        // keeps the parser's detail.
        throw std::runtime_error(std::string("The download answer is not JSON: ") + error.what());
    }
    if (answer.IsString()) return answer.Text();
    // Arrays, numbers and null take the null pointer too, so they end in the same error as an
    // object without "content".
    const Json::Value* content = answer.IsObject() ? answer.Find("content") : nullptr;
    if (content == nullptr)
        throw std::runtime_error("The download answer is neither a string nor an object with \"content\".");
    if (!content->IsString())
        throw std::runtime_error("The \"content\" of the download answer is not a string.");
    return content->Text();
}

// Invariant culture: "," between groups of three digits.
std::string WithThousands(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one with
        // six left and one with three, giving 1,234,567. The test on i keeps 123 from starting
        // with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

int StateChangeAction::ExecuteAsync() {
    if (!change_.questionStart.empty()) {
        const std::string question =
            std::string(change_.questionStart) + std::to_string(Id) + std::string(change_.questionEnd);
        // A refusal returns exit code 2 before the request is made, so the document stays
        // unchanged.
        if (!ConfirmDestructive(question)) return 2;
    }
    return Output::OutputFormatter::WriteObject(
        Client().PostAsync(DocumentPath(change_.path, Id, change_.step)), OutputType, NoColor);
}

int DownloadAction::ExecuteAsync() {
    // Fetched before the file is touched; if the request throws, nothing is saved.
    const std::string answer = Client().GetAsync(DocumentPath(kind_.path, Id, "Download"));
    const std::string path =
        OutputPath ? *OutputPath : std::string(kind_.word) + "-" + std::to_string(Id) + ".pdf";
    return DownloadHelper::SavePdf(answer, path, Quiet, CancellationToken);
}

int DownloadHelper::SavePdf(const std::string& responseText, const std::string& path, bool quiet,
                            const Platform::CancellationToken& token) {
    // Decoded in full before the writer is called, so bad Base64 cannot disturb a file already at
    // the path.
    const std::optional<std::string> bytes = Platform::DecodeBase64(ContentOf(responseText));
    if (!bytes) throw std::runtime_error("The PDF content is not valid Base64.");
    Platform::SafeFileWriter::Write(path, *bytes, token);
    if (!quiet) {
        // Redirected output gets the exact path, so a script can reuse it; a terminal gets the
        // form made by VisibleText.
        const std::string shown = Console::IsOutputRedirected() ? path : Platform::VisibleText(path);
        // Counts the decoded bytes that were written, not the longer Base64 text.
        Console::Out().WriteLine("Saved " + WithThousands(bytes->size()) + " bytes to " + shown);
    }
    return 0;
}

}  // namespace Korvane::Cli::Actions
