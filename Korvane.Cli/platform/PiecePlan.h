#pragma once

#include <cstddef>

namespace Korvane::Cli::Platform {

// The most threads the work on one long text is shared among, by default: eight measured 10-14%
// faster than four for a 45 MiB list.
inline constexpr unsigned MostThreads = 8;

// How work on a long text is shared out: it is cut into at most `threads` pieces of at least
// `pieceBytes`, done at once on threads of their own (RunAtOnce); a text too short for two
// pieces is done on the calling thread.
struct PiecePlan {
    std::size_t pieceBytes = std::size_t{1} << 20;
    unsigned threads = 0;  // 0: one per processor, at most MostThreads
};

}  // namespace Korvane::Cli::Platform
