#include "Korvane.Cli/platform/PrefaultAhead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Korvane::Cli::Platform {

bool PrefaultAhead::MapIn(char* start, char* end) noexcept {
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

}  // namespace Korvane::Cli::Platform
