#include "Korvane.Cli/output/OutputTarget.h"

#include "Korvane.Cli/platform/Console.h"
#include "Korvane.Cli/platform/VisibleText.h"

namespace Korvane::Cli::Output {

OutputTarget& OutputTarget::Console() {
    static OutputTarget console;
    return console;
}

OutputTarget OutputTarget::ShownOn(OutputTarget& terminal) {
    OutputTarget shown;
    shown.shownOn_ = &terminal;
    return shown;
}

void OutputTarget::Write(std::string_view text) {
    if (shownOn_ != nullptr) {
        std::string shown;
        Platform::AppendVisibleText(shown, text, Platform::LineBreaks::Keep);
        shownOn_->Write(shown);
    } else if (capture_ != nullptr) {
        capture_->append(text);
    } else {
        Platform::Console::Out().Write(text);
    }
}

void OutputTarget::WriteLine(std::string_view text) {
    Write(text);
    Write(Platform::NewLine);
}

std::optional<int> OutputTarget::TerminalWidth() const {
    if (shownOn_ != nullptr) return shownOn_->TerminalWidth();
    return capture_ != nullptr ? width_ : Platform::Console::TerminalWidth();
}

bool OutputTarget::IsTerminal() const {
    if (shownOn_ != nullptr) return shownOn_->IsTerminal();
    return capture_ != nullptr ? width_.has_value() : !Platform::Console::IsOutputRedirected();
}

void WriteFullBlock(std::string& buffer, OutputTarget* out) {
    // A shorter rest stays in the buffer, so the caller must write it after the last call.
    if (out != nullptr && buffer.size() >= BlockSize) {
        out->Write(buffer);
        buffer.clear();
    }
}

}  // namespace Korvane::Cli::Output
