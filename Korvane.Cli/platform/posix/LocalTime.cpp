#include "Korvane.Cli/platform/LocalTime.h"

namespace Korvane::Cli::Platform {

bool ToLocalTime(std::time_t time, std::tm& local) {
    tzset();
    return localtime_r(&time, &local) != nullptr;
}

}  // namespace Korvane::Cli::Platform
