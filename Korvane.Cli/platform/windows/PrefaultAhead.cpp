#include "Korvane.Cli/platform/PrefaultAhead.h"

namespace Korvane::Cli::Platform {

// Windows has no call that maps in fresh private pages without touching them
// (PrefetchVirtualMemory reads in pages that have a file behind them), so the hint is not taken.
bool PrefaultAhead::MapIn(char*, char*) noexcept {
    return false;
}

}  // namespace Korvane::Cli::Platform
