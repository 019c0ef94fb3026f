#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "Korvane.Cli/platform/PiecePlan.h"
#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::Platform {

// The processors this program may run on, at least one.
inline unsigned Processors() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// How many pieces `plan` cuts a text of `bytes` into.
inline std::size_t PieceCount(std::size_t bytes, const PiecePlan& plan) {
    const std::size_t pieces = bytes / std::max<std::size_t>(plan.pieceBytes, 1);
    if (pieces < 2) return 1;
    const unsigned threads = plan.threads != 0 ? plan.threads : std::min(MostThreads, Processors());
    return std::min<std::size_t>(threads, pieces);
}

// Calls work(i) for every i below `count` at once, each on a thread of its own but the first,
// which runs on the calling thread, and returns once every call has returned. The threads start
// with every signal blocked, so that signals stay with the calling thread; work whose thread the
// system refuses runs on the calling thread. `work` must not throw.
template <typename Work>
void RunAtOnce(std::size_t count, const Work& work) {
    if (count == 0) return;
    std::vector<std::jthread> threads;
    threads.reserve(count - 1);
    std::size_t started = 1;
    {
        const Signals::AllBlocked blocked;
        try {
            for (; started < count; ++started) threads.emplace_back([&work, started] { work(started); });
        } catch (const std::system_error&) {
        }
    }
    work(0);
    for (; started < count; ++started) work(started);
}  // each jthread joins as it goes

}  // namespace Korvane::Cli::Platform
