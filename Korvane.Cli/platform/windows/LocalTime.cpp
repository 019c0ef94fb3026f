/*
 * Converts a time to local time, refreshing the zone settings first.
 */
#include "Korvane.Cli/platform/LocalTime.h"

namespace Korvane::Cli::Platform {

bool ToLocalTime(std::time_t time, std::tm& local) {
    _tzset();
    return localtime_s(&local, &time) == 0;
}

}  // namespace Korvane::Cli::Platform
