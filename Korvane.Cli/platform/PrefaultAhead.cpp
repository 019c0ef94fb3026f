#include "Korvane.Cli/platform/PrefaultAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::Platform {

namespace {

constexpr std::size_t Step = 2 * 1024 * 1024;

// Maps in the whole pages of [start, end) as a write to them would, without writing.
bool MapIn(char* start, char* end) noexcept {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
    return last <= first || ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)start;
    (void)end;
    return false;
#endif
}

}  // namespace

PrefaultAhead::PrefaultAhead(char* data, std::size_t size) noexcept : data_(data), size_(size) {
    try {
        // Signals stay with the thread that runs the command, as without this one.
        const Signals::AllBlocked blocked;
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a thread the pages are mapped in as they are filled.
    }
}

PrefaultAhead::~PrefaultAhead() {
    if (!thread_.joinable()) return;
    stop_.store(true);
    filled_.store(size_);
    filled_.notify_one();
    thread_.join();
}

void PrefaultAhead::Filled(std::size_t bytes) noexcept {
    filled_.store(bytes, std::memory_order_relaxed);
    filled_.notify_one();
}

void PrefaultAhead::Run() noexcept {
    for (std::size_t at = 0; at < size_; at += Step) {
        for (std::size_t filled = filled_.load(); at >= filled + Lead; filled = filled_.load())
            filled_.wait(filled);
        if (stop_.load() || !MapIn(data_ + at, data_ + std::min(size_, at + Step))) return;
    }
}

}  // namespace Korvane::Cli::Platform
