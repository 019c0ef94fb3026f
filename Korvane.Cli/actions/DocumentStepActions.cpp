#include "Korvane.Cli/actions/DocumentStepActions.h"

#include <array>
#include <stdexcept>

#include "Korvane.Cli/http/KorvaneHttpClient.h"
#include "Korvane.Cli/output/OutputFormatter.h"
#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/SafeFileWriter.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Actions {

namespace Console = Platform::Console;

namespace {

std::string DocumentPath(std::string_view collection, std::int32_t id, std::string_view step) {
    return std::string(collection) + "/" + std::to_string(id) + "/" + std::string(step);
}

// The Base64 text of a download answer.
std::string ContentOf(const std::string& responseText) {
    Json::Value answer;
    try {
        answer = Json::Parse(responseText);
    } catch (const Json::ParseError& error) {
        throw std::runtime_error(std::string("The download answer is not JSON: ") + error.what());
    }
    if (answer.IsString()) return answer.Text();
    const Json::Value* content = answer.IsObject() ? answer.Find("content") : nullptr;
    if (content == nullptr)
        throw std::runtime_error("The download answer is neither a string nor an object with \"content\".");
    if (!content->IsString())
        throw std::runtime_error("The \"content\" of the download answer is not a string.");
    return content->Text();
}

// The six bits a Base64 character stands for, or -1.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 with "=" padding; spaces, tabs and line breaks are skipped.
std::string DecodeBase64(std::string_view text) {
    std::string symbols;
    symbols.reserve(text.size());
    for (const char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') symbols.push_back(c);
    const std::size_t padding = symbols.ends_with("==") ? 2 : symbols.ends_with('=') ? 1 : 0;
    if (symbols.size() % 4 != 0) throw std::runtime_error("The PDF content is not valid Base64.");
    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3);
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < symbols.size() - padding; ++i) {
        const int sextet = SextetOf(symbols[i]);
        if (sextet < 0) throw std::runtime_error("The PDF content is not valid Base64.");
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<char>(bits >> 16));
            bytes.push_back(static_cast<char>(bits >> 8));
            bytes.push_back(static_cast<char>(bits));
            bits = 0;
        }
    }
    if (padding == 2) bytes.push_back(static_cast<char>(bits >> 4));
    if (padding == 1) {
        bytes.push_back(static_cast<char>(bits >> 10));
        bytes.push_back(static_cast<char>(bits >> 2));
    }
    return bytes;
}

// Invariant culture: "," between groups of three digits.
std::string WithThousands(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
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
        if (!ConfirmDestructive(question)) return 2;
    }
    return Output::OutputFormatter::WriteObject(
        Client().PostAsync(DocumentPath(change_.path, Id, change_.step)), OutputType, NoColor);
}

int DownloadAction::ExecuteAsync() {
    const std::string answer = Client().GetAsync(DocumentPath(kind_.path, Id, "Download"));
    const std::string path =
        OutputPath ? *OutputPath : std::string(kind_.word) + "-" + std::to_string(Id) + ".pdf";
    return DownloadHelper::SavePdf(answer, path, Quiet, CancellationToken);
}

int DownloadHelper::SavePdf(const std::string& responseText, const std::string& path, bool quiet,
                            const Platform::CancellationToken& token) {
    const std::string bytes = DecodeBase64(ContentOf(responseText));
    Platform::SafeFileWriter::Write(path, bytes, token);
    if (!quiet) {
        const std::string shown = Console::IsOutputRedirected() ? path : Platform::VisibleText(path);
        Console::Out().WriteLine("Saved " + WithThousands(bytes.size()) + " bytes to " + shown);
    }
    return 0;
}

}  // namespace Korvane::Cli::Actions
