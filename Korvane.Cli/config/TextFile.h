#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Cli::Config {

// The lines of a text file's content, in UTF-8. A leading byte-order mark selects UTF-8,
// UTF-16 or UTF-32 and is dropped (without one the bytes are taken as UTF-8); lines end at
// CR LF, LF or CR.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Appends what is left to read from `fd` to `content`; answers 0, or the errno of the read that
// failed. Plain reads: a file stream would set up the C++ locales, a large part of a short
// command's start-up.
int ReadToEnd(int fd, std::string& content);

// Throws std::filesystem::filesystem_error for the path with the system error `error`.
[[noreturn]] void ThrowFileError(const char* what, const std::filesystem::path& path, int error = errno);

}  // namespace Korvane::Cli::Config
