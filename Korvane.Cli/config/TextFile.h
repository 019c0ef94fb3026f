#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Cli::Config {

// The lines of a text file's content, in UTF-8. A leading byte-order mark selects UTF-8,
// UTF-16 or UTF-32 and is dropped (without one the bytes are taken as UTF-8); lines end at
// CR LF, LF or CR.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Whether the bytes begin with a byte-order mark that SplitTextLines would read as one.
bool StartsWithByteOrderMark(std::string_view bytes);

// The most a file of settings (the profile file, a .env file) may hold: far beyond any real one,
// so that a huge or endless file ends in an error instead of exhausting memory.
inline constexpr std::size_t MaxSettingsFileBytes = std::size_t{4} << 20;

}  // namespace Korvane::Cli::Config
