#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Korvane.Cli/output/OutputTarget.h"
#include "Korvane.Cli/platform/PiecePlan.h"

namespace Korvane::Cli::Output {

// How a long list is cut into runs of consecutive items (chunks) that worker threads work on
// at once. A short list is done on the calling thread, cut the same way, so its results are
// the same.
struct ChunkPlan {
    // A chunk ends once its items' texts hold at least this many bytes.
    std::size_t chunkBytes = 256 * 1024;
    // A list whose items hold fewer bytes is done on the calling thread.
    std::size_t parallelBytes = 2 * 1024 * 1024;
    // Worker threads at most, never more than the processors; none: every chunk on the calling
    // thread.
    unsigned workers = Platform::MostThreads;
};

// The plan the output entry points use.
const ChunkPlan& CurrentChunkPlan();

// Puts another plan in place for as long as it lives, so that tests take the chunked and the
// threaded paths with short lists.
class ScopedChunkPlan {
  public:
    explicit ScopedChunkPlan(const ChunkPlan& plan);
    ~ScopedChunkPlan();
    ScopedChunkPlan(const ScopedChunkPlan&) = delete;
    ScopedChunkPlan& operator=(const ScopedChunkPlan&) = delete;

  private:
    ChunkPlan previous_;
};

namespace Chunks {

// The end of the chunk that starts at item `first`.
std::size_t EndOf(std::span<const std::string_view> items, std::size_t first, std::size_t chunkBytes);
// The first item of each chunk, then the number of items.
std::vector<std::size_t> Starts(std::span<const std::string_view> items, std::size_t chunkBytes);
// Whether the list is long enough for worker threads.
bool Parallel(std::span<const std::string_view> items, const ChunkPlan& plan);
// How many workers to start for `chunks` chunks: no more than the plan's, the chunks or the
// processors.
unsigned WorkersFor(std::size_t chunks, const ChunkPlan& plan);
// Calls produce(k) for every chunk k on up to `workers` threads, at most `window` chunks ahead
// of the last one consumed, and consume(k) on this thread in the chunks' order. The first
// exception either throws stops the work; it is thrown here once every worker has stopped.
void RunInOrder(std::size_t chunks, unsigned workers, std::size_t window,
                const std::function<void(std::size_t)>& produce,
                const std::function<void(std::size_t)>& consume);

}  // namespace Chunks

// Cuts `items` into chunks and calls produce(slot, chunkItems, firstIndex) for each, on worker
// threads when the list is long, and then consume(slot) on the calling thread in the chunks'
// order. A slot is a `Slot` that one chunk at a time fills and, once it is consumed, the next
// chunk reuses, so that what a slot holds (a text's room) is kept; there are a few per worker.
// produce only reads what the chunks share. An exception from either stops the work and is
// thrown here once every worker has stopped.
template <typename Slot, typename Produce, typename Consume>
void ForEachChunkInSlots(std::span<const std::string_view> items, Produce&& produce, Consume&& consume,
                         const ChunkPlan& plan = CurrentChunkPlan()) {
    if (!Chunks::Parallel(items, plan)) {
        Slot slot;
        for (std::size_t first = 0, end; first < items.size(); first = end) {
            end = Chunks::EndOf(items, first, plan.chunkBytes);
            produce(slot, items.subspan(first, end - first), first);
            consume(slot);
        }
        return;
    }
    const std::vector<std::size_t> starts = Chunks::Starts(items, plan.chunkBytes);
    const std::size_t chunks = starts.size() - 1;
    const unsigned workers = Chunks::WorkersFor(chunks, plan);
    std::vector<Slot> slots(2 * std::size_t{workers});
    Chunks::RunInOrder(
        chunks, workers, slots.size(),
        [&](std::size_t k) {
            produce(slots[k % slots.size()], items.subspan(starts[k], starts[k + 1] - starts[k]), starts[k]);
        },
        [&](std::size_t k) { consume(slots[k % slots.size()]); });
}

// Calls produce(chunkItems, firstIndex) for each chunk, on worker threads when the list is
// long, and consume(result) on the calling thread in the chunks' order, with a bounded number
// of results waiting.
template <typename Produce, typename Consume>
void ForEachChunkInOrder(std::span<const std::string_view> items, Produce&& produce, Consume&& consume,
                         const ChunkPlan& plan = CurrentChunkPlan()) {
    using Result = std::invoke_result_t<Produce&, std::span<const std::string_view>, std::size_t>;
    ForEachChunkInSlots<std::optional<Result>>(
        items,
        [&](std::optional<Result>& slot, std::span<const std::string_view> chunk, std::size_t first) {
            slot.emplace(produce(chunk, first));
        },
        [&](std::optional<Result>& slot) {
            consume(std::move(*slot));
            slot.reset();
        },
        plan);
}

// The common case: format(text, chunkItems, firstIndex) appends the text of the chunk's items
// to `text`, and the texts reach `out` in order.
template <typename Format>
void WriteInChunks(std::span<const std::string_view> items, Format&& format, OutputTarget& out,
                   const ChunkPlan& plan = CurrentChunkPlan()) {
    ForEachChunkInSlots<std::string>(
        items,
        [&](std::string& text, std::span<const std::string_view> chunk, std::size_t first) {
            text.clear();
            format(text, chunk, first);
        },
        [&](const std::string& text) { out.Write(text); }, plan);
}

}  // namespace Korvane::Cli::Output
