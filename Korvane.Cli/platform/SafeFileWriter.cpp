/*
 * Builds the fixed start of a hidden temporary file's name and turns a cancelled token into an
 * exception.
 */
#include "Korvane.Cli/platform/SafeFileWriter.h"

namespace Korvane::Cli::Platform::SafeFileWriter {

std::string TemporaryNameStart(std::string_view name) {
    constexpr std::size_t KeptBytes = 32;
    if (name.size() > KeptBytes) {
        // With a three-byte character in bytes 31 to 33, the cut moves back from 32 to 31.
        std::size_t cut = KeptBytes;
        // Never cut through a UTF-8 sequence: back off over continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    std::string start = ".";
    start.append(name).append(".");
    return start;
}

void ThrowIfCancelled(const CancellationToken& token) {
    if (token.IsCancellationRequested()) throw OperationCanceledException("The write was cancelled.");
}

}  // namespace Korvane::Cli::Platform::SafeFileWriter
