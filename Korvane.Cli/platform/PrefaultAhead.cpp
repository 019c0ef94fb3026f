#include "Korvane.Cli/platform/PrefaultAhead.h"

#include <algorithm>
#include <system_error>

#include "Korvane.Cli/platform/Signals.h"

namespace Korvane::Cli::Platform {

namespace {

constexpr std::size_t Step = 2 * 1024 * 1024;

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
