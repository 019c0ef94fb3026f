/*
 * A null capture_ alone sends text and terminal queries to the platform console; otherwise both
 * stay with the capture string and its given width.
 */
#include "Korvane.Cli/output/OutputTarget.h"

#include "Korvane.Cli/platform/Console.h"

namespace Korvane::Cli::Output {

OutputTarget& OutputTarget::Console() {
    static OutputTarget console;
    return console;
}

void OutputTarget::Write(std::string_view text) {
    if (capture_ != nullptr) {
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
    // A capture without a width answers none, even when the program runs in a terminal.
    return capture_ != nullptr ? width_ : Platform::Console::TerminalWidth();
}

bool OutputTarget::IsTerminal() const {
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
