#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "Korvane.Cli/platform/CancellationToken.h"

// Writing a whole file so that a good one is never left half-written: the bytes go to a
// temporary file in the destination's folder, which is then renamed over the destination
// (a linked destination keeps its link: the file it names is replaced). A destination that
// exists and is not a regular file (a terminal, a pipe, /dev/stdout) is written directly.
namespace Korvane::Cli::Platform::SafeFileWriter {

// Writes `bytes` as the whole content of `destination`. The new file gets `mode` when given
// (an owner-only file is owner-only from its first byte), otherwise the mode of the file it
// replaces, or the default mode of a new file. An existing file that the user may not write is
// refused, although the rename would replace it. A cancelled token stops the write
// (OperationCanceledException); any failure throws std::filesystem::filesystem_error. Either
// way the old file stays as it was and no temporary file is left behind.
void Write(const std::filesystem::path& destination, std::string_view bytes,
           const CancellationToken& token = {}, std::optional<mode_t> mode = std::nullopt);

}  // namespace Korvane::Cli::Platform::SafeFileWriter
