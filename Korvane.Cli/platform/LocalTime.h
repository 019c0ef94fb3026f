#pragma once

#include <ctime>

namespace Korvane::Cli::Platform {

// `time` in the machine's local time zone, a TZ changed since the last call respected; false
// when the system cannot convert it.
bool ToLocalTime(std::time_t time, std::tm& local);

}  // namespace Korvane::Cli::Platform
