#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace Korvane::Cli::Platform {

// Maps in the pages of a buffer that is filled from its start, on a thread of its own and at
// most a bounded distance ahead of what is filled, so that the thread that fills it does not
// stop at every new page. Only a hint: where the system cannot, nothing is done. The buffer
// must outlive the object.
class PrefaultAhead {
  public:
    // How far ahead of what is filled pages are mapped in.
    static constexpr std::size_t Lead = 16 * 1024 * 1024;

    PrefaultAhead(char* data, std::size_t size) noexcept;
    // Stops the thread and waits for it.
    ~PrefaultAhead();
    PrefaultAhead(const PrefaultAhead&) = delete;
    PrefaultAhead& operator=(const PrefaultAhead&) = delete;

    // The first `bytes` of the buffer are filled.
    void Filled(std::size_t bytes) noexcept;

  private:
    void Run() noexcept;
    // Maps in the whole pages of [start, end) as a write to them would, without writing; false
    // where the system cannot (this platform's side).
    static bool MapIn(char* start, char* end) noexcept;

    char* data_;
    std::size_t size_;
    std::atomic<std::size_t> filled_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace Korvane::Cli::Platform
