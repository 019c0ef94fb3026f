#pragma once

#include <cstddef>

namespace Korvane::Cli::Platform {

// How work on a long text is shared out: it is cut into at most `threads` pieces of at least
// `pieceBytes`, done at once on threads of their own (RunAtOnce); a text too short for two
// pieces is done on the calling thread.
struct PiecePlan {
    std::size_t pieceBytes = std::size_t{1} << 20;
    unsigned threads = 0;  // 0: one per core, at most 8
};

}  // namespace Korvane::Cli::Platform
