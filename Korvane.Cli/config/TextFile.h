#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Cli::Config {

// The lines of a text file's content, in UTF-8. A leading byte-order mark selects UTF-8,
// UTF-16 or UTF-32 and is dropped (without one the bytes are taken as UTF-8); lines end at
// CR LF, LF or CR.
std::vector<std::string> SplitTextLines(std::string_view bytes);

}  // namespace Korvane::Cli::Config
