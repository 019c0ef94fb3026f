#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Korvane.Cli/platform/CancellationToken.h"

// Writing a whole file so that a good one is never left half-written: the bytes go to a
// temporary file in the destination's folder, which is then moved over the destination in one
// step (a linked destination keeps its link: the file it names is replaced). A destination
// that exists and is not a regular file (a terminal, a pipe, /dev/stdout, a Windows console or
// device) is written directly.
namespace Korvane::Cli::Platform::SafeFileWriter {

// Who may use the new file.
enum class Access {
    // What the file it replaces allowed, or what a new file gets by default. On Windows the
    // access list inherited from the folder, as for any new file there.
    Kept,
    // Its owner only, from its first byte: the file mode on POSIX systems; on Windows the
    // access list the file inherits from its folder (private under the user's profile folder).
    OwnerOnly,
};

// Writes `bytes` (the path in UTF-8) as the whole content of `destination`. An existing file
// that the user may not write is refused, although the move would replace it. A cancelled
// token stops the write (OperationCanceledException); any failure throws
// std::filesystem::filesystem_error. Either way the old file stays as it was and no temporary
// file is left behind.
void Write(const std::string& destination, std::string_view bytes, const CancellationToken& token = {},
           Access access = Access::Kept);

// Between pieces of this size the write looks at the cancellation token.
inline constexpr std::size_t PieceSize = std::size_t{1} << 20;

// The start of the name of the hidden temporary file beside a destination named `name`, to which
// each system adds its unique ending. Only the start of the name is kept, so that a destination
// whose name is as long as the folder allows still gets a temporary file.
std::string TemporaryNameStart(std::string_view name);

// Throws OperationCanceledException when the token is cancelled.
void ThrowIfCancelled(const CancellationToken& token);

}  // namespace Korvane::Cli::Platform::SafeFileWriter
