#include "Korvane.Cli/platform/Files.h"

#include <cerrno>
#include <system_error>
#include <utility>

namespace Korvane::Cli::Platform::Files {

std::filesystem::path FromUtf8(std::string_view path) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string ToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void ThrowFileError(const char* what, std::string_view path, int error) {
    throw std::filesystem::filesystem_error(what, FromUtf8(path),
                                            std::error_code(error, std::generic_category()));
}

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && !path.ends_with('/') && !path.ends_with(PathSeparator)) path += PathSeparator;
    return path.append(name);
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    Close();
}

int ReadableFile::ReadToEnd(std::string& content, std::size_t limit) {
    char buffer[65536];
    std::size_t added = 0;
    for (;;) {
        std::size_t count = 0;
        if (const int error = ReadSome(buffer, sizeof buffer, count)) return error;
        if (count == 0) return 0;
        added += count;
        if (added > limit) return EFBIG;
        content.append(buffer, count);
    }
}

}  // namespace Korvane::Cli::Platform::Files
