/*
 * Cuts a list into chunks by the bytes of its items and runs them on worker threads while the
 * calling thread takes the results in order. Workers claim chunk numbers from a shared Progress,
 * fill slot k % window and mark it done; the caller waits for each mark, consumes the slot and so
 * makes room for a later chunk. A failure on either side stops both, and the caller rethrows it
 * after joining the threads.
 */
#include "Korvane.Cli/output/ChunkedList.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "Korvane.Cli/platform/RunAtOnce.h"
#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::Output {

namespace {

ChunkPlan currentPlan;

// Marks a slot in which no chunk has finished yet; chunk numbers do not reach it.
constexpr std::size_t NotDone = std::numeric_limits<std::size_t>::max();

// What the workers and the consuming thread share, under one lock.
struct Progress {
    std::mutex lock;
    std::condition_variable chunkDone, roomFreed;
    std::size_t next = 0;      // the next chunk a worker takes
    std::size_t consumed = 0;  // chunks consumed so far
    // The number of the chunk last finished in each slot. With a window of 4, chunks 1 and 5 share
    // slot 1, so a bare flag could not tell them apart.
    std::vector<std::size_t> doneInSlot;
    std::exception_ptr failure;
    bool stopped = false;

    // Keeps the first error only, and wakes both conditions because workers and the consumer may
    // each be waiting.
    void Fail(std::exception_ptr error) {
        const std::lock_guard held(lock);
        if (!failure) failure = std::move(error);
        stopped = true;
        chunkDone.notify_all();
        roomFreed.notify_all();
    }
};

}  // namespace

const ChunkPlan& CurrentChunkPlan() {
    return currentPlan;
}

ScopedChunkPlan::ScopedChunkPlan(const ChunkPlan& plan) : previous_(currentPlan) {
    currentPlan = plan;
}

ScopedChunkPlan::~ScopedChunkPlan() {
    currentPlan = previous_;
}

namespace Chunks {

// The item that reaches the limit still belongs to the chunk: sizes 4, 4, 4, 4 with a limit of 10
// give chunks of three items and one. The limit must be above 0, or a chunk would be empty and
// Starts would not advance.
std::size_t EndOf(std::span<const std::string_view> items, std::size_t first, std::size_t chunkBytes) {
    std::size_t bytes = 0, end = first;
    while (end < items.size() && bytes < chunkBytes) bytes += items[end++].size();
    return end;
}

std::vector<std::size_t> Starts(std::span<const std::string_view> items, std::size_t chunkBytes) {
    std::vector<std::size_t> starts;
    for (std::size_t first = 0; first < items.size(); first = EndOf(items, first, chunkBytes))
        starts.push_back(first);
    starts.push_back(items.size());
    return starts;
}

bool Parallel(std::span<const std::string_view> items, const ChunkPlan& plan) {
    if (plan.workers == 0 || items.size() < 2) return false;
    std::size_t bytes = 0;
    for (const std::string_view item : items)
        if ((bytes += item.size()) >= plan.parallelBytes) return true;
    return false;
}

unsigned WorkersFor(std::size_t chunks, const ChunkPlan& plan) {
    return static_cast<unsigned>(
        std::min({std::size_t{plan.workers}, chunks, std::size_t{Platform::Processors()}}));
}

void RunInOrder(std::size_t chunks, unsigned workers, std::size_t window,
                const std::function<void(std::size_t)>& produce,
                const std::function<void(std::size_t)>& consume) {
    Progress progress;
    progress.doneInSlot.assign(window, NotDone);
    const auto work = [&] {
        for (;;) {
            std::size_t k;
            {
                std::unique_lock held(progress.lock);
                // A chunk's slot is free once the chunk `window` before it is consumed.
                progress.roomFreed.wait(held, [&] {
                    // With a window of 4 and nothing consumed, chunks 0 to 3 may start; chunk 4
                    // waits until slot 0 has been read.
                    return progress.stopped || progress.next >= chunks ||
                           progress.next < progress.consumed + window;
                });
                if (progress.stopped || progress.next >= chunks) return;
                k = progress.next++;
            }
            try {
                // Runs without the lock, so that chunks are produced at the same time.
                produce(k);
            } catch (...) {
                return progress.Fail(std::current_exception());
            }
            const std::lock_guard held(progress.lock);
            progress.doneInSlot[k % window] = k;
            progress.chunkDone.notify_all();
        }
    };

    std::vector<std::thread> threads;
    {
        const Platform::Signals::AllBlocked blocked;
        try {
            while (threads.size() < workers) threads.emplace_back(work);
        } catch (const std::system_error&) {
            // As many workers as the system gives; with none, the work is done here.
        }
    }
    if (threads.empty()) {
        for (std::size_t k = 0; k < chunks; ++k) {
            produce(k);
            consume(k);
        }
        return;
    }
    for (std::size_t k = 0; k < chunks; ++k) {
        {
            std::unique_lock held(progress.lock);
            progress.chunkDone.wait(held,
                                    [&] { return progress.stopped || progress.doneInSlot[k % window] == k; });
            if (progress.stopped) break;
        }
        try {
            consume(k);
        } catch (...) {
            progress.Fail(std::current_exception());
            break;
        }
        const std::lock_guard held(progress.lock);
        // Set only after consume returns, since a worker may then overwrite the slot.
        progress.consumed = k + 1;
        progress.roomFreed.notify_all();
    }
    // The threads use locals of this call by reference, so they must end before it returns or
    // throws.
    for (std::thread& thread : threads) thread.join();
    if (progress.failure) std::rethrow_exception(progress.failure);
}

}  // namespace Chunks

}  // namespace Korvane::Cli::Output
