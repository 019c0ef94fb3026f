/*
 * Checks that a list cut into chunks, formatted on several threads or on one, is still consumed in
 * list order. Texts and Views build the items, and the Plans table runs the same checks over
 * serial and threaded settings. The tests pass a producer, which may run on workers, and a
 * consumer that takes its results in order. Around that they check where chunks end, how far
 * producers may run ahead, what a failure on either side does, and which thread receives signals.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Korvane.Cli/output/ChunkedList.h"

using namespace Korvane::Cli::Output;

namespace {

// Items of growing sizes, so that chunks hold different numbers of them.
std::vector<std::string> Texts(std::size_t count) {
    std::vector<std::string> texts;
    // Item 7 is "7..;", as 7 % 5 gives two dots. No item is empty, so a plan of one byte ends a
    // chunk after each item.
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(std::to_string(i) + std::string(i % 5, '.') + ";");
    return texts;
}

// The views point into the strings of `texts`, so the callers keep that vector in a variable that
// outlives them.
std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

struct PlanCase {
    const char* name;
    ChunkPlan plan;
};

// The numbers are chunkBytes, parallelBytes and workers, in that order. For 50 items, 240 bytes in
// all, chunks of 64 bytes come to four, fewer than the eight workers; 1 << 20 bytes is more than
// the longest list here holds.
const PlanCase Plans[] = {
    {"serial, every item a chunk", {1, 0, 0}},
    {"serial, one chunk", {1 << 20, 0, 0}},
    {"threads, every item a chunk", {1, 0, 4}},
    {"threads, chunks of several items", {7, 0, 3}},
    {"one thread", {5, 0, 1}},
    {"more threads than chunks", {64, 0, 8}},
    {"threshold above the list", {1, 1 << 20, 4}},
};

}  // namespace

TEST(ChunkedList, EveryPlanPrintsTheItemsInOrderWithTheirIndexes) {
    for (const std::size_t count : {0, 1, 2, 3, 50, 1000}) {
        const std::vector<std::string> texts = Texts(count);
        const std::vector<std::string_view> items = Views(texts);
        std::string expected;
        for (const std::string& text : texts) expected += text;
        for (const PlanCase& plan : Plans) {
            SCOPED_TRACE(std::string(plan.name) + ", items: " + std::to_string(count));
            std::string printed;
            OutputTarget out(printed);
            // The formatter may run on several threads at once, so it only reads what it captures
            // and appends to the text it is handed.
            WriteInChunks(
                items,
                [&](std::string& text, std::span<const std::string_view> chunk, std::size_t first) {
                    // The index is that of the chunk's first item in the whole list.
                    EXPECT_EQ(chunk.data(), items.data() + first);
                    for (const std::string_view item : chunk) text += item;
                },
                out, plan.plan);
            EXPECT_EQ(printed, expected);
        }
    }
}

TEST(ChunkedList, AChunkEndsOnceItHoldsItsBytes) {
    const std::vector<std::string> texts = Texts(200);
    const std::vector<std::string_view> items = Views(texts);
    for (const std::size_t chunkBytes : {1, 2, 10, 33, 100000}) {
        // Starts gives the first index of each chunk and then the item count. For 10 bytes, the
        // first items have 2, 3, 4 and 5 bytes: three make 9, the fourth makes 14 and ends the
        // chunk, so the second start is 4.
        const std::vector<std::size_t> starts = Chunks::Starts(items, chunkBytes);
        ASSERT_EQ(starts.front(), 0u);
        ASSERT_EQ(starts.back(), items.size());
        for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
            std::size_t bytes = 0;
            // The sum leaves out the chunk's last item, the one that should have reached the
            // limit.
            for (std::size_t i = starts[k]; i + 1 < starts[k + 1]; ++i) bytes += items[i].size();
            // Without its last item a chunk holds fewer bytes than the plan's; only the last
            // chunk may hold fewer with it.
            EXPECT_LT(bytes, chunkBytes) << "chunk " << k;
            if (k + 2 < starts.size()) {
                EXPECT_GE(bytes + items[starts[k + 1] - 1].size(), chunkBytes);
            }
        }
    }
}

TEST(ChunkedList, ResultsWaitingForTheConsumerAreBounded) {
    const std::vector<std::string> texts = Texts(400);
    const std::vector<std::string_view> items = Views(texts);
    // With one item to a chunk, an item's index is also its chunk's number, so `first` can be
    // compared with a count of consumed results.
    const ChunkPlan plan{1, 0, 4};
    std::atomic<std::size_t> consumed{0}, furthestAhead{0};
    ForEachChunkInOrder(
        items,
        [&](std::span<const std::string_view>, std::size_t first) {
            // With 4 results consumed, the producer of item 10 is 6 ahead. The min keeps the
            // unsigned difference from wrapping to a huge number if `consumed` were above `first`.
            const std::size_t ahead = first - std::min(first, consumed.load());
            // Keeps the maximum without a lock. A failed exchange loads the current value into
            // `seen`, so the loop tries again only while its own distance is still larger.
            for (std::size_t seen = furthestAhead.load(); ahead > seen;)
                if (furthestAhead.compare_exchange_weak(seen, ahead)) break;
            return first;
        },
        [&](std::size_t first) {
            EXPECT_EQ(first, consumed.load());
            // Gives the workers a chance to run ahead, since the bound is only tested if they try.
            std::this_thread::yield();
            // Stored last, so a result still being consumed counts as waiting.
            consumed.store(first + 1);
        },
        plan);
    EXPECT_EQ(consumed.load(), items.size());
    // Four workers may be at most 8 items ahead.
    EXPECT_LE(furthestAhead.load(), 2 * plan.workers);
}

TEST(ChunkedList, TheFirstFailureStopsTheWorkAndIsThrownToTheCaller) {
    const std::vector<std::string> texts = Texts(300);
    const std::vector<std::string_view> items = Views(texts);
    for (const PlanCase& plan : Plans) {
        SCOPED_TRACE(plan.name);
        // A chunk that cannot be produced: the chunks before it are consumed in order and none after.
        std::vector<std::size_t> consumed;
        EXPECT_THROW(ForEachChunkInOrder(
                         items,
                         [](std::span<const std::string_view> chunk, std::size_t first) {
                             // Fails for a chunk that reaches past item 119. With single items
                             // that is the one starting at 120; with one chunk for the whole list
                             // it is the first, and nothing is consumed.
                             if (first + chunk.size() > 120) throw std::runtime_error("cannot format");
                             return first;
                         },
                         [&](std::size_t first) { consumed.push_back(first); }, plan.plan),
                     std::runtime_error);
        // Only order and bound are checked, not how many chunks were consumed before the failure
        // arrived.
        for (std::size_t i = 0; i < consumed.size(); ++i) {
            EXPECT_LT(consumed[i], 120u);
            if (i > 0) {
                EXPECT_GT(consumed[i], consumed[i - 1]);
            }
        }
        // Output that cannot be written: nothing is consumed after the failure.
        const std::size_t failingCall =
            std::min<std::size_t>(3, Chunks::Starts(items, plan.plan.chunkBytes).size() - 1);
        // The third call fails, or the last one where a plan makes fewer chunks: a single chunk
        // has two starts, so there it is call 1.
        std::size_t calls = 0;
        EXPECT_THROW(ForEachChunkInOrder(
                         items, [](std::span<const std::string_view>, std::size_t first) { return first; },
                         [&](std::size_t) {
                             if (++calls == failingCall) throw std::runtime_error("cannot write");
                         },
                         plan.plan),
                     std::runtime_error);
        // The failing call is counted too, so a higher number would mean that consuming went on
        // after it.
        EXPECT_EQ(calls, failingCall);
    }
}

TEST(ChunkedList, WorkersLeaveSignalsToTheCallingThread) {
    const std::vector<std::string> texts = Texts(64);
    const std::vector<std::string_view> items = Views(texts);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onWorkers{0}, unblocked{0};
    ForEachChunkInOrder(
        items,
        [&](std::span<const std::string_view>, std::size_t) {
            // The calling thread may format chunks itself, and its mask says nothing about the
            // workers.
            if (std::this_thread::get_id() == caller) return 0;
            ++onWorkers;
            sigset_t mask;
            // With a null set the call changes nothing and only reads the mask of the current
            // thread.
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            // The kernel may hand a signal sent to the process to any thread that does not block
            // it, so a worker must block both.
            if (!sigismember(&mask, SIGINT) || !sigismember(&mask, SIGTERM)) ++unblocked;
            return 0;
        },
        [](int) {}, ChunkPlan{1, 0, 3});
    // Without this the test would also pass if no worker had run.
    EXPECT_GT(onWorkers.load(), 0);
    EXPECT_EQ(unblocked.load(), 0);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    // Blocking the signals for the workers must not leave them blocked in the caller.
    EXPECT_FALSE(sigismember(&mask, SIGINT));
}

TEST(ChunkedList, AScopedPlanHoldsWhileItLives) {
    const ChunkPlan before = CurrentChunkPlan();
    {
        // The scope needs a name: an unnamed temporary would end at the semicolon and take the
        // plan with it.
        const ScopedChunkPlan small(ChunkPlan{1, 0, 2});
        EXPECT_EQ(CurrentChunkPlan().chunkBytes, 1u);
        EXPECT_EQ(CurrentChunkPlan().workers, 2u);
    }
    EXPECT_EQ(CurrentChunkPlan().chunkBytes, before.chunkBytes);
    EXPECT_EQ(CurrentChunkPlan().parallelBytes, before.parallelBytes);
    EXPECT_EQ(CurrentChunkPlan().workers, before.workers);
}
